// Named snapshots of the desk (layout, pins, watchlist symbols, tabs), one active at a time.
// Store only: putting a snapshot on the desk is desk.ts's job.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { showToast, type ToastKind } from '../../core/events/appEvents';
import { WORKSPACES_ACTIVE_KEY, WORKSPACES_KEY } from '../../core/persist/keys';
import { reportStorageFull } from '../../core/persist/localStore';
import type { LayoutSet } from '../dashboard/grid/layoutTypes';
import { createSafeStorage, type KeyValue } from '../../shared/storage/safeStorage';
import type { TabRecord } from '../../shared/tabs/tabKinds';
import { expandTemplateLayout, findTemplate, type TemplateId } from './templates';

export interface WorkspaceSnapshot {
  dashboardLayout?: LayoutSet;
  pinnedWidgetIds?: string[];
  watchlistSymbols?: string[];
  activeTabs?: TabRecord[];
  activeTabId?: string | null;
  preferredWatchlistId?: string;
  templateId?: string;
}

export interface Workspace {
  id: string;
  name: string;
  icon?: string;
  createdAt: number;
  updatedAt: number;
  snapshot: WorkspaceSnapshot;
}

export interface CreateOptions {
  icon?: string;
  snapshot?: WorkspaceSnapshot;
  activate?: boolean;
}

export interface WorkspaceState {
  workspaces: Workspace[];
  activeWorkspaceId: string | null;
  /**
   * Counts replacements of a workspace's layout made outside the grid (a template applied to
   * it), so the dashboard re-reads the layout then and not after its own saves.
   */
  layoutReplacements: number;
  /** The new id, or "" when the snapshot is over the size limit (nothing is stored). */
  createWorkspace: (name: string, options?: CreateOptions) => string;
  /** Merges fields into the snapshot; false (with the size toast) when the result is too big. */
  updateSnapshot: (id: string, partial: Partial<WorkspaceSnapshot>) => boolean;
  /** A layout put into a workspace from outside the grid. */
  replaceLayout: (id: string, layout: LayoutSet) => boolean;
  deleteWorkspace: (id: string) => void;
  switchTo: (id: string | null) => void;
  rename: (id: string, name: string) => void;
  getActive: () => Workspace | null;
}

export type WorkspaceStoreApi = StoreApi<WorkspaceState>;

/** Snapshots whose JSON text is longer than this in UTF-8 are refused. */
export const SNAPSHOT_LIMIT_BYTES = 262144;
export const DEFAULT_WORKSPACE_NAME = 'Untitled workspace';

/** The JSON text's UTF-8 size, or null when the value cannot be written as JSON. */
export function snapshotBytes(snapshot: unknown): number | null {
  try {
    const text = JSON.stringify(snapshot);
    return typeof text === 'string' ? new TextEncoder().encode(text).length : null;
  } catch {
    return null;
  }
}

export function snapshotFits(snapshot: unknown): boolean {
  const bytes = snapshotBytes(snapshot);
  return bytes !== null && bytes <= SNAPSHOT_LIMIT_BYTES;
}

/** The size toast follows the system language, as the other storage notices do. */
export function sizeToastText(systemLanguage: string): string {
  const limit = `${SNAPSHOT_LIMIT_BYTES / 1024} KiB`;
  return systemLanguage.toLowerCase().startsWith('es')
    ? `No se puede guardar el espacio: supera el límite de ${limit}.`
    : `Cannot save workspace: snapshot exceeds ${limit} cap.`;
}


export interface WorkspaceDeps {
  storage: KeyValue | null;
  now: () => number;
  toast: (kind: ToastKind, message: string) => void;
  systemLanguage: () => string;
  onStorageFull?: () => void;
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

function isRecord(v: unknown): v is Workspace {
  if (!isObject(v)) return false;
  return (
    typeof v.id === 'string' &&
    typeof v.name === 'string' &&
    typeof v.createdAt === 'number' &&
    typeof v.updatedAt === 'number' &&
    isObject(v.snapshot)
  );
}

/** The seeded desks of a first start, in this order. */
export const SEEDED_DESKS: readonly { name: string; icon: string; templateId: TemplateId }[] = [
  { name: 'Macro desk', icon: 'Globe', templateId: 'macro' },
  { name: 'Crypto trader', icon: 'Bitcoin', templateId: 'crypto' },
];

export function createWorkspaceStore(deps: WorkspaceDeps): WorkspaceStoreApi {
  const { read, write, remove } = createSafeStorage(deps.storage, { onFull: () => deps.onStorageFull?.() });

  let counter = 0;
  const newId = (now: number) => `ws-${now}-${++counter}`;

  function load(): { workspaces: Workspace[]; activeWorkspaceId: string | null; seeded: boolean } {
    const raw = read(WORKSPACES_KEY);
    let list: Workspace[] = [];
    if (raw !== null) {
      try {
        const parsed: unknown = JSON.parse(raw);
        if (Array.isArray(parsed)) list = parsed.filter(isRecord);
      } catch {
        list = [];
      }
    }
    if (list.length === 0 && raw === null) {
      const now = deps.now();
      const workspaces = SEEDED_DESKS.map((desk, k) => ({
        id: newId(now + k),
        name: desk.name,
        icon: desk.icon,
        createdAt: now + k,
        updatedAt: now + k,
        snapshot: {
          watchlistSymbols: [],
          dashboardLayout: expandTemplateLayout(findTemplate(desk.templateId)!),
          templateId: desk.templateId,
        },
      }));
      return { workspaces, activeWorkspaceId: null, seeded: true };
    }
    const active = read(WORKSPACES_ACTIVE_KEY);
    return {
      workspaces: list,
      activeWorkspaceId: active !== null && list.some((w) => w.id === active) ? active : null,
      seeded: false,
    };
  }

  const initial = load();

  const store = createStore<WorkspaceState>()((set, get) => {
    function saveList(): void {
      write(WORKSPACES_KEY, JSON.stringify(get().workspaces));
    }
    function saveActive(): void {
      const id = get().activeWorkspaceId;
      if (id === null) remove(WORKSPACES_ACTIVE_KEY);
      else write(WORKSPACES_ACTIVE_KEY, id);
    }
    function refuse(): void {
      deps.toast('error', sizeToastText(deps.systemLanguage()));
    }
    function patch(id: string, change: (w: Workspace) => Workspace): void {
      set({ workspaces: get().workspaces.map((w) => (w.id === id ? change(w) : w)) });
      saveList();
    }

    return {
      workspaces: initial.workspaces,
      activeWorkspaceId: initial.activeWorkspaceId,
      layoutReplacements: 0,

      createWorkspace(name, options = {}) {
        const snapshot = options.snapshot ?? {};
        if (!snapshotFits(snapshot)) {
          refuse();
          return '';
        }
        const now = deps.now();
        const record: Workspace = {
          id: newId(now),
          name: name.trim() || DEFAULT_WORKSPACE_NAME,
          createdAt: now,
          updatedAt: now,
          snapshot,
        };
        if (options.icon) record.icon = options.icon;
        set({ workspaces: [...get().workspaces, record] });
        saveList();
        if (options.activate) get().switchTo(record.id);
        return record.id;
      },

      updateSnapshot(id, partial) {
        const current = get().workspaces.find((w) => w.id === id);
        if (!current) return false;
        const snapshot = { ...current.snapshot, ...partial };
        if (!snapshotFits(snapshot)) {
          refuse();
          return false;
        }
        patch(id, (w) => ({ ...w, snapshot, updatedAt: deps.now() }));
        return true;
      },

      replaceLayout(id, layout) {
        if (!get().updateSnapshot(id, { dashboardLayout: layout })) return false;
        set({ layoutReplacements: get().layoutReplacements + 1 });
        return true;
      },

      deleteWorkspace(id) {
        if (!get().workspaces.some((w) => w.id === id)) return;
        const wasActive = get().activeWorkspaceId === id;
        set({ workspaces: get().workspaces.filter((w) => w.id !== id), ...(wasActive ? { activeWorkspaceId: null } : {}) });
        saveList();
        if (wasActive) saveActive();
      },

      switchTo(id) {
        if (id !== null && !get().workspaces.some((w) => w.id === id)) return;
        if (get().activeWorkspaceId !== id) set({ activeWorkspaceId: id });
        saveActive();
      },

      rename(id, name) {
        const trimmed = name.trim();
        if (!trimmed || !get().workspaces.some((w) => w.id === id)) return;
        patch(id, (w) => ({ ...w, name: trimmed, updatedAt: deps.now() }));
      },

      getActive: () => get().workspaces.find((w) => w.id === get().activeWorkspaceId) ?? null,
    };
  });

  if (initial.seeded) write(WORKSPACES_KEY, JSON.stringify(initial.workspaces));
  return store;
}

function localStorageOrNull(): Storage | null {
  try {
    return typeof window !== 'undefined' ? window.localStorage : null;
  } catch {
    return null;
  }
}

export const WorkspaceStore: WorkspaceStoreApi = createWorkspaceStore({
  storage: localStorageOrNull(),
  now: () => Date.now(),
  toast: (kind, message) => showToast(kind, message),
  systemLanguage: () => (typeof navigator !== 'undefined' ? (navigator.language ?? '') : ''),
  onStorageFull: reportStorageFull,
});
