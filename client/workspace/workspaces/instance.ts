// The program's desk operations, wired to the real stores.
import { sendAppEvent } from '../../core/events/appEvents';
import { reportStorageFull } from '../../core/persist/localStore';
import { PinStore } from '../../assistant';
import { AssetStore } from '../../watchlists';
import { LayoutStore } from '../layoutStore';
import { createDesk, type DeskDeps } from './desk';
import { WorkspaceStore } from './workspaceStore';

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

const emit: DeskDeps['emit'] = (name, payload) => (sendAppEvent as (n: string, p: unknown) => void)(name, payload);

export const desk = createDesk({
  workspaces: WorkspaceStore,
  layout: LayoutStore,
  assets: AssetStore,
  pinIds: () => PinStore.getState().pins.map((p) => p.id),
  storage: localStorageOrNull(),
  onStorageFull: (key) => {
    console.warn('[Storage] local storage is full; could not keep', key);
    reportStorageFull();
  },
  emit,
  now: () => Date.now(),
});

export { WorkspaceStore };
