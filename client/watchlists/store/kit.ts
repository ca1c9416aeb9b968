// What the asset store's slices share: its state and dependencies, local storage that never
// throws, and the bookkeeping of requests still running in the background.
import type { StoreApi } from 'zustand/vanilla';
import type { AssetRef, AssetType } from '../../shared/asset/assetRef';
import { createSafeStorage, type KeyValue } from '../../shared/storage/safeStorage';
import type { MoverCategory, WatchlistFolder, WatchlistGroup, WatchlistSnapshot } from './model';

export interface AssetState {
  searchQuery: string;
  searchResults: AssetRef[];
  searchLoading: boolean;
  activeFilter: AssetType | null;
  categories: Record<AssetType, MoverCategory>;
  watchlists: WatchlistGroup[];
  activeWatchlistId: string | null;
  watchlistLoading: boolean;
  /** Derived from the active group, recomputed in the same update as the groups. */
  watchlist: AssetRef[];
  watchlistId: string | null;
  itemIdMap: Record<string, string>;
  folders: WatchlistFolder[];
  recentlyViewed: AssetRef[];

  setSearchQuery(text: string): void;
  runSearch(text: string): Promise<void>;
  setActiveFilter(filter: AssetType | null): void;
  clearSearch(): void;
  toggleCategory(type: AssetType): void;
  loadCategory(type: AssetType): Promise<void>;
  loadWatchlist(): Promise<void>;
  refreshPrices(): Promise<void>;
  setActiveWatchlist(id: string): void;
  createWatchlistGroup(name: string): Promise<string>;
  renameWatchlistGroup(id: string, name: string): Promise<void>;
  deleteWatchlistGroup(id: string): Promise<void>;
  replaceWatchlists(snapshot: WatchlistSnapshot): Promise<void>;
  addToWatchlist(asset: AssetRef): void;
  setSymbols(symbols: string[]): void;
  removeFromWatchlist(symbol: string): void;
  /** Adds each symbol the active group lacks through the server-synced add; answers how many. */
  addSymbols(symbols: string[]): number;
  /** Makes the active group hold exactly these symbols, on the server too (the reconcile). */
  replaceActiveSymbols(symbols: string[]): Promise<void>;
  addToRecentlyViewed(asset: AssetRef): void;
  loadFolders(): Promise<void>;
  createFolder(name: string, parentId: string | null): string;
  renameFolder(id: string, name: string): void;
  deleteFolder(id: string): void;
  moveFolder(id: string, parentId: string | null): void;
  addToFolder(id: string, symbol: string): void;
  removeFromFolder(id: string, symbol: string): void;
  toggleFolder(id: string): void;
  /** Sends a folder change still waiting for its timer now (the window is closing). */
  flushFolders(): void;
  /** The signed-in user: another account's stored groups, folders and recents are set aside. */
  adoptUser(userId: string | null): void;
}

export interface AssetApi {
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  put<T = unknown>(path: string, body?: unknown): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown): Promise<T>;
  delete<T = unknown>(path: string, options?: { body?: unknown }): Promise<T | undefined>;
}

export interface AssetDeps {
  api: AssetApi;
  storage: KeyValue | null;
  track(name: string, params: Record<string, string>): void;
  toast(kind: 'error', message: string): void;
  /** The operating system's language tag (the failed-save toast follows it). */
  systemLanguage(): string;
  now(): number;
  /** A local write failed because storage is full. */
  onStorageFull?(): void;
  /** Whether a session exists: folder saves wait for one (a request without it would end the session). */
  isSignedIn?(): boolean;
}

export interface AssetKit {
  deps: AssetDeps;
  api: AssetApi;
  set: StoreApi<AssetState>['setState'];
  get: () => AssetState;
  warn(message: string, e?: unknown): void;
  read(key: string): string | null;
  readJson(key: string): unknown;
  /** Answers whether the value was kept. */
  write(key: string, value: string): boolean;
  remove(key: string): void;
  /** Counts the request among those `idle` waits for; answers it unchanged. */
  inBackground<T>(p: Promise<T>): Promise<T>;
  /** Settles when every background request started so far has settled. */
  idle(): Promise<void>;
}

export function createKit(deps: AssetDeps, set: StoreApi<AssetState>['setState'], get: () => AssetState): AssetKit {
  const warn = (message: string, e?: unknown) => console.warn(`[Veko:watchlists] ${message}`, e ?? '');
  // A full storage is reported; the store goes on with what it holds in memory.
  const stored = createSafeStorage(deps.storage, {
    onFull: (key) => {
      warn(`local storage is full; could not keep ${key}`);
      deps.onStorageFull?.();
    },
  });
  const background = new Set<Promise<unknown>>();
  return {
    deps,
    api: deps.api,
    set,
    get,
    warn,
    read: stored.read,
    readJson: stored.readJson,
    write: (key, value) => stored.write(key, value) === 'saved',
    remove: (key) => stored.remove(key),
    inBackground(p) {
      background.add(p);
      const done = () => background.delete(p);
      p.then(done, done);
      return p;
    },
    async idle() {
      while (background.size > 0) await Promise.allSettled([...background]);
    },
  };
}
