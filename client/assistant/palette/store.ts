// The command palette's open state, its text and selection, and the recent commands. Small and
// eager (the Ctrl+K key needs it); the palette itself loads on first opening.
import { createStore } from 'zustand/vanilla';
import { COMMAND_RECENTS_KEY } from '../../core/persist/keys';
import { storageGetJson, storageSetJson } from '../../core/persist/localStore';

export interface RecentCommand {
  id: string;
  label: string;
  hint: string;
  kind?: string;
  /** The palette text that produced it. */
  query: string;
  executedAt: number;
}

export const RECENTS_LIMIT = 5;

export interface CommandPaletteState {
  open: boolean;
  query: string;
  selectedIndex: number;
  recents: RecentCommand[];
  openPalette(text?: string): void;
  closePalette(): void;
  setQuery(text: string): void;
  setSelectedIndex(index: number): void;
  toggle(): void;
  pushRecent(entry: Omit<RecentCommand, 'executedAt'>): void;
  clearRecents(): void;
}

/** Entries without text id, label and hint and a numeric time are dropped; anything else yields none. */
export function parseRecents(value: unknown): RecentCommand[] {
  if (!Array.isArray(value)) return [];
  const out: RecentCommand[] = [];
  for (const e of value as Array<Record<string, unknown>>) {
    if (!e || typeof e !== 'object') continue;
    const { id, label, hint, kind, query, executedAt } = e;
    if (typeof id !== 'string' || typeof label !== 'string' || typeof hint !== 'string') continue;
    if (typeof executedAt !== 'number' || !Number.isFinite(executedAt)) continue;
    const r: RecentCommand = { id, label, hint, query: typeof query === 'string' ? query : '', executedAt };
    if (typeof kind === 'string') r.kind = kind;
    out.push(r);
  }
  return out.slice(0, RECENTS_LIMIT);
}

export interface PaletteStoreDeps {
  load(): unknown;
  save(recents: RecentCommand[]): void;
  now(): number;
}

export function createCommandPaletteStore(deps: PaletteStoreDeps) {
  return createStore<CommandPaletteState>()((set, get) => ({
    open: false,
    query: '',
    selectedIndex: 0,
    recents: parseRecents(deps.load()),
    openPalette: (text = '') => set({ open: true, query: text, selectedIndex: 0 }),
    closePalette: () => set({ open: false, query: '', selectedIndex: 0 }),
    setQuery: (text) => set({ query: text, selectedIndex: 0 }),
    setSelectedIndex: (index) => set({ selectedIndex: Math.max(0, Math.floor(index) || 0) }),
    toggle: () => (get().open ? get().closePalette() : get().openPalette()),
    pushRecent(entry) {
      const fresh: RecentCommand = { ...entry, executedAt: deps.now() };
      const recents = [fresh, ...get().recents.filter((r) => r.id !== entry.id)].slice(0, RECENTS_LIMIT);
      set({ recents });
      deps.save(recents);
    },
    clearRecents() {
      set({ recents: [] });
      deps.save([]);
    },
  }));
}

export const CommandPaletteStore = createCommandPaletteStore({
  load: () => storageGetJson<unknown>(COMMAND_RECENTS_KEY, []),
  save: (recents) => void storageSetJson(COMMAND_RECENTS_KEY, recents),
  now: () => Date.now(),
});
