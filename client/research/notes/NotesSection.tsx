// Markdown notes for one instrument, at the foot of its asset panel.
import type { TabAsset } from '../asset/types';

export interface NotesSectionProps {
  asset: TabAsset;
}

export function NotesSection(_props: NotesSectionProps) {
  return null;
}
