// The folders slice: the folder tree over the watchlist's symbols, kept locally at once and sent
// to the server as one document 800 ms after the last change. A marker key holds changes the
// server has not taken yet, so a restart uploads them instead of losing them.
import { FOLDERS_DIRTY_KEY, FOLDERS_KEY, FOLDERS_MIGRATED_KEY } from '../../core/persist/keys';
import type { AssetKit, AssetState } from './kit';
import { fromServerFolder, subtreeIds, toServerFolder, type WatchlistFolder } from './model';

export const FOLDER_SAVE_DELAY_MS = 800;

export type FoldersSlice = Pick<
  AssetState,
  | 'folders'
  | 'loadFolders'
  | 'createFolder'
  | 'renameFolder'
  | 'deleteFolder'
  | 'moveFolder'
  | 'addToFolder'
  | 'removeFromFolder'
  | 'toggleFolder'
  | 'flushFolders'
>;

export interface FolderSaves {
  /** Forgets a save still waiting, and lets none running overwrite what comes next. */
  dropPendingSave(): void;
}

export function createFoldersSlice(kit: AssetKit): { slice: FoldersSlice } & FolderSaves {
  const { deps, api, set, get, warn, read, readJson, write, remove, inBackground } = kit;
  let folderSeq = deps.now();
  let folderTimer: ReturnType<typeof setTimeout> | null = null;
  let folderVersion = 0;

  function initialFolders(): WatchlistFolder[] {
    const stored = readJson(FOLDERS_KEY);
    if (!Array.isArray(stored)) return [];
    // The local form names the symbols `items`.
    return stored
      .map((f) => (f && typeof f === 'object' ? fromServerFolder({ ...(f as object), symbols: (f as { items?: unknown }).items }) : null))
      .filter((f): f is WatchlistFolder => f !== null);
  }

  function saveFoldersLocally(folders: WatchlistFolder[]): void {
    set({ folders });
    write(FOLDERS_KEY, JSON.stringify(folders));
  }
  function changeFolders(folders: WatchlistFolder[]): void {
    saveFoldersLocally(folders);
    folderVersion += 1;
    // Kept until a save succeeds, so a restart uploads this tree instead of losing it.
    write(FOLDERS_DIRTY_KEY, '1');
    if (folderTimer !== null) clearTimeout(folderTimer);
    folderTimer = setTimeout(() => {
      folderTimer = null;
      void putFolders();
    }, FOLDER_SAVE_DELAY_MS);
  }
  /** PUTs the whole tree; answers the saved list, or null when it failed. */
  async function putFolders(): Promise<WatchlistFolder[] | null> {
    if (deps.isSignedIn && !deps.isSignedIn()) return null;
    const version = folderVersion;
    try {
      const saved = await inBackground(api.put<unknown>('/watchlists/folders', { folders: get().folders.map(toServerFolder) }));
      if (version === folderVersion) remove(FOLDERS_DIRTY_KEY);
      return Array.isArray(saved) ? saved.map(fromServerFolder).filter((f): f is WatchlistFolder => f !== null) : null;
    } catch (e) {
      warn('could not save the folders', e);
      return null;
    }
  }
  function updateFolder(id: string, change: (f: WatchlistFolder) => WatchlistFolder): void {
    const folders = get().folders;
    if (!folders.some((f) => f.id === id)) return;
    changeFolders(folders.map((f) => (f.id === id ? change(f) : f)));
  }
  function cancelTimer(): void {
    if (folderTimer !== null) clearTimeout(folderTimer);
    folderTimer = null;
  }

  const slice: FoldersSlice = {
    folders: initialFolders(),

    async loadFolders() {
      let server: WatchlistFolder[];
      try {
        const answer = await api.get<unknown>('/watchlists/folders');
        if (!Array.isArray(answer)) return;
        server = answer.map(fromServerFolder).filter((f): f is WatchlistFolder => f !== null);
      } catch {
        return;
      }
      if (read(FOLDERS_DIRTY_KEY) === '1') {
        // Local changes never reached the server: they win, and go up now.
        cancelTimer();
        const version = folderVersion;
        const saved = await putFolders();
        if (saved && version === folderVersion) saveFoldersLocally(saved);
        return;
      }
      if (server.length === 0 && read(FOLDERS_MIGRATED_KEY) !== '1') {
        write(FOLDERS_MIGRATED_KEY, '1');
        if (get().folders.length > 0) {
          const version = folderVersion;
          const saved = await putFolders();
          if (saved && version === folderVersion) saveFoldersLocally(saved);
        }
        return;
      }
      saveFoldersLocally(server);
    },

    createFolder(name, parentId) {
      folderSeq += 1;
      const id = `folder-${folderSeq}`;
      changeFolders([...get().folders, { id, name, parentId, items: [], expanded: true }]);
      return id;
    },

    renameFolder(id, name) {
      updateFolder(id, (f) => ({ ...f, name }));
    },

    deleteFolder(id) {
      const folders = get().folders;
      if (!folders.some((f) => f.id === id)) return;
      const gone = subtreeIds(folders, id);
      changeFolders(folders.filter((f) => !gone.has(f.id)));
    },

    moveFolder(id, parentId) {
      const folders = get().folders;
      if (!folders.some((f) => f.id === id)) return;
      if (parentId !== null) {
        if (!folders.some((f) => f.id === parentId)) return;
        // Walking up from the new parent must not reach the folder itself.
        const seen = new Set<string>();
        for (let at: string | null = parentId; at !== null && !seen.has(at); at = folders.find((f) => f.id === at)?.parentId ?? null) {
          if (at === id) return;
          seen.add(at);
        }
      }
      updateFolder(id, (f) => ({ ...f, parentId }));
    },

    addToFolder(id, symbol) {
      const f = get().folders.find((x) => x.id === id);
      if (!f || f.items.includes(symbol)) return;
      updateFolder(id, (x) => ({ ...x, items: [...x.items, symbol] }));
    },

    removeFromFolder(id, symbol) {
      const f = get().folders.find((x) => x.id === id);
      if (!f || !f.items.includes(symbol)) return;
      updateFolder(id, (x) => ({ ...x, items: x.items.filter((s) => s !== symbol) }));
    },

    toggleFolder(id) {
      updateFolder(id, (f) => ({ ...f, expanded: !f.expanded }));
    },

    flushFolders() {
      if (folderTimer === null && read(FOLDERS_DIRTY_KEY) !== '1') return;
      cancelTimer();
      void putFolders();
    },
  };

  return {
    slice,
    dropPendingSave() {
      cancelTimer();
      folderVersion += 1;
    },
  };
}
