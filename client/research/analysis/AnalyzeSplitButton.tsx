// The split button in a section's title row: runs the section's default analysis, its arrow
// offers the recommended ones.
import type { TabAsset } from '../asset/types';

export interface AnalyzeSplitButtonProps {
  asset: TabAsset;
  /** Section identifier, for example "technical" or "valuation". */
  section: string;
}

export function AnalyzeSplitButton(_props: AnalyzeSplitButtonProps) {
  return null;
}
