// The AssetStore: asset search, Top Movers, the user's watchlists ("groups") mirrored in local
// storage, the folder tree and the recently viewed assets. Edits show at once and are sent in
// the background; an edit the server refuses is undone with a toast, so nothing filed changes
// silently later. Knows nothing of the views that draw it.
import { createStore, type StoreApi } from 'zustand/vanilla';
import {
  ACTIVE_WATCHLIST_ID_KEY,
  FOLDERS_DIRTY_KEY,
  FOLDERS_KEY,
  FOLDERS_MIGRATED_KEY,
  LEGACY_ITEM_ID_MAP_KEY,
  LEGACY_WATCHLIST_ID_KEY,
  LEGACY_WATCHLIST_KEY,
  RECENTLY_VIEWED_KEY,
  WATCHLIST_GROUPS_KEY,
  WATCHLIST_GROUPS_OWNER_KEY,
} from '../core/persist/keys';
import { createSafeStorage, type KeyValue } from '../shared/storage/safeStorage';
import { ASSET_TYPES, inferAssetType, normalizeAssetType, type AssetRef, type AssetType } from '../shared/asset/assetRef';

// ---- data model ----

export interface WatchlistGroup {
  id: string;
  name: string;
  symbols: AssetRef[];
  itemIdMap: Record<string, string>;
  pendingSync?: boolean;
}

export interface WatchlistFolder {
  id: string;
  name: string;
  parentId: string | null;
  items: string[];
  expanded: boolean;
}

export interface MoverCategory {
  items: AssetRef[];
  loading: boolean;
  expanded: boolean;
}

export interface WatchlistSnapshot {
  activeId: string | null;
  groups: Array<{ id: string; name: string; symbols: string[] }>;
}

/** A watchlist as the server sends it. */
export interface ServerWatchlist {
  id: string;
  name: string;
  items?: ServerItem[];
}
export interface ServerItem {
  id: string;
  symbol: string;
  name?: string;
  assetType?: string;
  currentPrice?: number;
  dayChange?: number;
  dayChangePercent?: number;
  currency?: string;
  exchange?: string;
}
interface ServerFolder {
  id: string;
  name: string;
  parentId: string | null;
  symbols: string[];
  expanded: boolean;
}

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

// ---- dependencies ----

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

export const SEARCH_LIMIT = 20;
export const MOVERS_TOP = 10;
export const FETCH_REUSE_MS = 2000;
export const FOLDER_SAVE_DELAY_MS = 800;
export const RECENT_LIMIT = 10;
const STOCK_FALLBACK_EXCHANGES = ['MC', 'PA', 'XETRA', 'LSE'];
const MOVERS_KIND: Partial<Record<AssetType, string>> = { STOCK: 'stocks', CRYPTO: 'crypto', FOREX: 'forex' };
export const LOCAL_MAIN_ID = 'local-main';

export const isLocalId = (id: string): boolean => id.startsWith('local-');

/** A refused group edit; `code` lets a view show the message in its language. */
export class WatchlistError extends Error {
  constructor(
    message: string,
    readonly code: 'nameRequired' | 'nameTaken' | 'notFound' | 'lastWatchlist',
    readonly params: Record<string, string> = {},
  ) {
    super(message);
    this.name = 'WatchlistError';
  }
}
const nameRequired = () => new WatchlistError('Watchlist name is required', 'nameRequired');
const nameTaken = (name: string) => new WatchlistError(`Watchlist "${name}" already exists`, 'nameTaken', { name });
const enc = encodeURIComponent;
const quoted = (name: string) => `"${name}"`;

/** The one toast of a change the server did not keep; it follows the system language. */
export function couldNotSaveText(symbol: string, systemLanguage: string): string {
  return systemLanguage.toLowerCase().startsWith('es')
    ? `No se pudo guardar ${symbol} en la watchlist.`
    : `Could not save ${symbol} to watchlist.`;
}

// ---- conversions ----

const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

function withOptional(ref: AssetRef, extra: Partial<AssetRef>): AssetRef {
  const out: AssetRef = { ...ref };
  for (const [k, v] of Object.entries(extra)) if (v !== undefined) (out as unknown as Record<string, unknown>)[k] = v;
  return out;
}

export function itemToRef(item: ServerItem): AssetRef {
  const symbol = String(item.symbol);
  return withOptional(
    { symbol, name: text(item.name) ?? symbol, type: normalizeAssetType(item.assetType) ?? 'STOCK' },
    { price: num(item.currentPrice), changePercent: num(item.dayChangePercent), currency: text(item.currency), exchange: text(item.exchange) },
  );
}

export function serverToGroup(w: ServerWatchlist): WatchlistGroup {
  const symbols: AssetRef[] = [];
  const itemIdMap: Record<string, string> = {};
  for (const item of Array.isArray(w.items) ? w.items : []) {
    if (!item || typeof item.symbol !== 'string' || !item.symbol) continue;
    if (symbols.some((s) => s.symbol === item.symbol)) continue;
    symbols.push(itemToRef(item));
    if (item.id !== undefined && item.id !== null) itemIdMap[item.symbol] = String(item.id);
  }
  return { id: String(w.id), name: String(w.name ?? ''), symbols, itemIdMap };
}

function toServerFolder(f: WatchlistFolder): ServerFolder {
  return { id: f.id, name: f.name, parentId: f.parentId, symbols: [...f.items], expanded: f.expanded };
}

function fromServerFolder(v: unknown): WatchlistFolder | null {
  if (!v || typeof v !== 'object') return null;
  const f = v as Record<string, unknown>;
  if ((typeof f.id !== 'string' && typeof f.id !== 'number') || f.id === '') return null;
  const items = Array.isArray(f.symbols) ? f.symbols.filter((s): s is string => typeof s === 'string' && s !== '') : [];
  return {
    id: String(f.id),
    name: typeof f.name === 'string' ? f.name : '',
    parentId: typeof f.parentId === 'string' && f.parentId !== '' ? f.parentId : null,
    items: [...new Set(items)],
    expanded: typeof f.expanded === 'boolean' ? f.expanded : true,
  };
}

function readRef(v: unknown): AssetRef | null {
  if (typeof v === 'string') return v ? { symbol: v, name: v, type: inferAssetType(v) } : null;
  if (!v || typeof v !== 'object') return null;
  const r = v as Record<string, unknown>;
  if (typeof r.symbol !== 'string' || !r.symbol) return null;
  return withOptional(
    { symbol: r.symbol, name: text(r.name) ?? r.symbol, type: normalizeAssetType(r.type) ?? inferAssetType(r.symbol) },
    {
      exchange: text(r.exchange),
      currency: text(r.currency),
      price: num(r.price),
      change: num(r.change),
      changePercent: num(r.changePercent),
    },
  );
}

function uniqueRefs(list: unknown): AssetRef[] {
  const out: AssetRef[] = [];
  for (const v of Array.isArray(list) ? list : []) {
    const ref = readRef(v);
    if (ref && !out.some((r) => r.symbol === ref.symbol)) out.push(ref);
  }
  return out;
}

function readIdMap(v: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!v || typeof v !== 'object' || Array.isArray(v)) return out;
  for (const [k, id] of Object.entries(v as Record<string, unknown>)) if (typeof id === 'string' || typeof id === 'number') out[k] = String(id);
  return out;
}

function readGroup(v: unknown): WatchlistGroup | null {
  if (!v || typeof v !== 'object') return null;
  const g = v as Record<string, unknown>;
  if (typeof g.id !== 'string' || !g.id || typeof g.name !== 'string') return null;
  const group: WatchlistGroup = { id: g.id, name: g.name, symbols: uniqueRefs(g.symbols), itemIdMap: readIdMap(g.itemIdMap) };
  if (g.pendingSync === true) group.pendingSync = true;
  return group;
}

const emptyCategories = (): Record<AssetType, MoverCategory> =>
  Object.fromEntries(ASSET_TYPES.map((t) => [t, { items: [], loading: false, expanded: false }])) as unknown as Record<AssetType, MoverCategory>;

const localMain = (): WatchlistGroup => ({ id: LOCAL_MAIN_ID, name: 'Main', symbols: [], itemIdMap: {} });

export function activeGroupOf(groups: WatchlistGroup[], activeId: string | null): WatchlistGroup | null {
  return groups.find((g) => g.id === activeId) ?? groups[0] ?? null;
}

function derived(groups: WatchlistGroup[], activeId: string | null) {
  const g = activeGroupOf(groups, activeId);
  return { watchlist: g?.symbols ?? [], watchlistId: g?.id ?? null, itemIdMap: g?.itemIdMap ?? {} };
}

/** The folder and every folder below it. */
export function subtreeIds(folders: WatchlistFolder[], id: string): Set<string> {
  const out = new Set<string>([id]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const f of folders) {
      if (f.parentId !== null && out.has(f.parentId) && !out.has(f.id)) {
        out.add(f.id);
        grew = true;
      }
    }
  }
  return out;
}

// ---- the coalescing fetcher ----

export interface Coalescer<T> {
  read(): Promise<T>;
  reset(): void;
  subscribe(listener: (value: T) => void): () => void;
}

/** One request in flight per resource; a result is reused for 2 seconds. */
export function coalescer<T>(load: () => Promise<T>, now: () => number): Coalescer<T> {
  let inflight: Promise<T> | null = null;
  let stored: { value: T; at: number } | null = null;
  const listeners = new Set<(value: T) => void>();
  return {
    read() {
      if (inflight) return inflight;
      if (stored && now() - stored.at < FETCH_REUSE_MS) return Promise.resolve(stored.value);
      const p = load().then(
        (value) => {
          stored = { value, at: now() };
          inflight = null;
          for (const l of [...listeners]) {
            try {
              l(value);
            } catch {
              // a failing subscriber does not fail the read
            }
          }
          return value;
        },
        (e) => {
          inflight = null;
          throw e;
        },
      );
      inflight = p;
      return p;
    },
    reset() {
      stored = null;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}

const statusOf = (e: unknown): number | undefined => {
  const s = (e as { status?: unknown } | null)?.status;
  return typeof s === 'number' ? s : undefined;
};

export type AssetStoreApi = StoreApi<AssetState> & {
  /** The default watchlist through the shared coalescing fetcher (dashboard widgets read it too). */
  readDefaultWatchlist(): Promise<ServerWatchlist>;
  /** Settles when every background watchlist request started so far has settled (tests, unload). */
  idle(): Promise<void>;
};

export function createAssetStore(deps: AssetDeps): AssetStoreApi {
  const { api } = deps;
  const warn = (message: string, e?: unknown) => console.warn(`[Veko:watchlists] ${message}`, e ?? '');

  // ---- local storage: never throws; a full storage is reported ----
  const stored = createSafeStorage(deps.storage, {
    onFull: (key) => {
      warn(`local storage is full; could not keep ${key}`);
      deps.onStorageFull?.();
    },
  });
  const { read, readJson, remove } = stored;
  const write = (key: string, value: string): boolean => stored.write(key, value) === 'saved';

  // ---- initial state ----
  function initialGroups(): { groups: WatchlistGroup[]; activeId: string | null } {
    const stored = readJson(WATCHLIST_GROUPS_KEY);
    const groups = Array.isArray(stored) ? stored.map(readGroup).filter((g): g is WatchlistGroup => g !== null) : [];
    if (groups.length > 0) return { groups, activeId: read(ACTIVE_WATCHLIST_ID_KEY) };
    const legacyId = read(LEGACY_WATCHLIST_ID_KEY) || LOCAL_MAIN_ID;
    const group: WatchlistGroup = {
      id: legacyId,
      name: 'Main',
      symbols: uniqueRefs(readJson(LEGACY_WATCHLIST_KEY)),
      itemIdMap: readIdMap(readJson(LEGACY_ITEM_ID_MAP_KEY)),
    };
    return { groups: [group], activeId: group.id };
  }
  function initialFolders(): WatchlistFolder[] {
    const stored = readJson(FOLDERS_KEY);
    if (!Array.isArray(stored)) return [];
    // The local form names the symbols `items`.
    return stored
      .map((f) => (f && typeof f === 'object' ? fromServerFolder({ ...(f as object), symbols: (f as { items?: unknown }).items }) : null))
      .filter((f): f is WatchlistFolder => f !== null);
  }

  // ---- bookkeeping of requests in flight ----
  const background = new Set<Promise<unknown>>();
  function inBackground<T>(p: Promise<T>): Promise<T> {
    background.add(p);
    const done = () => background.delete(p);
    p.then(done, done);
    return p;
  }
  const pairKey = (groupId: string, symbol: string) => `${groupId}\u0000${symbol}`;
  /** Item adds still waiting for the server, by group and symbol. */
  const adding = new Set<string>();
  /** Adds the user took back before the server answered; their item is deleted on arrival. */
  const cancelled = new Set<string>();
  /** Item deletes still waiting, by group and symbol. */
  const removing = new Set<string>();
  const deletes = new Map<string, Promise<void>>();
  const promotions = new Map<string, Promise<string>>();
  let reconciling = 0;
  let currentUser: string | null = null;
  let folderSeq = deps.now();
  let folderTimer: ReturnType<typeof setTimeout> | null = null;
  let folderVersion = 0;
  let searchSeq = 0;

  /**
   * Counts item and group edits as they start and settle. A list read while an edit settled
   * shows the server from before that edit; its answer is not adopted (the next read is fresh).
   */
  let editEpoch = 0;
  const allFetcher = coalescer(async () => {
    const epoch = editEpoch;
    return { value: await api.get<unknown>('/watchlists/all'), epoch };
  }, deps.now);
  const defaultFetcher = coalescer(() => api.get<ServerWatchlist>('/watchlists/default'), deps.now);
  const resetFetchers = () => {
    allFetcher.reset();
    defaultFetcher.reset();
  };

  const init = initialGroups();

  const store = createStore<AssetState>()((set, get) => {
    // ---- group state ----
    function saveGroups(): void {
      write(WATCHLIST_GROUPS_KEY, JSON.stringify(get().watchlists));
      if (currentUser) write(WATCHLIST_GROUPS_OWNER_KEY, currentUser);
    }
    function saveActive(): void {
      const id = get().activeWatchlistId;
      if (id === null) remove(ACTIVE_WATCHLIST_ID_KEY);
      else write(ACTIVE_WATCHLIST_ID_KEY, id);
    }
    function setGroups(groups: WatchlistGroup[], activeId: string | null = get().activeWatchlistId): void {
      set({ watchlists: groups, activeWatchlistId: activeId, ...derived(groups, activeId) });
    }
    const findGroup = (id: string) => get().watchlists.find((g) => g.id === id) ?? null;
    /** Changes one group, as it is now, matched by id; nothing when it has gone. */
    function updateGroup(id: string, change: (g: WatchlistGroup) => WatchlistGroup): boolean {
      const groups = get().watchlists;
      const at = groups.findIndex((g) => g.id === id);
      if (at < 0) return false;
      const next = [...groups];
      next[at] = change(groups[at]);
      setGroups(next);
      saveGroups();
      return true;
    }
    const keepActive = (groups: WatchlistGroup[], id: string | null) =>
      id !== null && groups.some((g) => g.id === id) ? id : groups[0]?.id ?? null;

    /**
     * The server's groups become the list. Adds and removals still on their way keep their
     * local effect, and restored local groups with symbols stay beside the server's until
     * they are promoted (an empty local group gives way).
     */
    function adoptServerGroups(server: WatchlistGroup[]): void {
      const current = get().watchlists;
      const merged = server.map((sg) => {
        const local = current.find((g) => g.id === sg.id);
        let symbols = sg.symbols.filter((s) => !removing.has(pairKey(sg.id, s.symbol)));
        const itemIdMap = { ...sg.itemIdMap };
        for (const s of sg.symbols) if (removing.has(pairKey(sg.id, s.symbol))) delete itemIdMap[s.symbol];
        for (const s of local?.symbols ?? []) {
          if (adding.has(pairKey(sg.id, s.symbol)) && !symbols.some((x) => x.symbol === s.symbol)) symbols = [...symbols, s];
        }
        return { ...sg, symbols, itemIdMap };
      });
      // A local group named like a server group joins it; any other stays beside until promoted.
      const joined = new Set<string>();
      const kept: WatchlistGroup[] = [];
      for (const local of current.filter((g) => isLocalId(g.id) && g.symbols.length > 0)) {
        const at = merged.findIndex((g) => g.name.trim().toLowerCase() === local.name.trim().toLowerCase());
        if (at < 0) {
          kept.push({ ...local, pendingSync: true });
          continue;
        }
        const extra = local.symbols.filter((s) => !merged[at].symbols.some((x) => x.symbol === s.symbol));
        merged[at] = { ...merged[at], symbols: [...merged[at].symbols, ...extra] };
        if (extra.length > 0) joined.add(merged[at].id);
      }
      const groups = [...merged, ...kept];
      const active = get().activeWatchlistId;
      const activeLocal = active !== null && isLocalId(active) && !kept.some((g) => g.id === active);
      const target = activeLocal ? merged.find((g) => g.name.trim().toLowerCase() === findGroup(active!)?.name.trim().toLowerCase())?.id ?? null : active;
      setGroups(groups, keepActive(groups, target));
      saveGroups();
      saveActive();
      for (const id of joined) void inBackground(pushUnconfirmed(id));
      for (const g of kept) syncLocalGroup(g.id);
    }

    // ---- promotion of local groups ----
    /** One server watchlist per local group, however many callers ask; answers the server id. */
    function promote(localId: string): Promise<string> {
      const running = promotions.get(localId);
      if (running) return running;
      const group = findGroup(localId);
      const name = group?.name.trim() || 'Main';
      const p = (async () => {
        const made = await edit(() => api.post<{ id: string | number; name?: string }>('/watchlists', { name }));
        const serverId = String(made.id);
        resetFetchers();
        const now = findGroup(localId);
        if (now) {
          const wasActive = activeGroupOf(get().watchlists, get().activeWatchlistId)?.id === localId;
          const groups = get().watchlists.map((g) => {
            if (g.id !== localId) return g;
            const { pendingSync: _pending, ...rest } = g;
            return { ...rest, id: serverId, name: typeof made.name === 'string' && made.name ? made.name : g.name, itemIdMap: {} };
          });
          setGroups(groups, wasActive ? serverId : get().activeWatchlistId);
          saveGroups();
          saveActive();
        }
        return serverId;
      })();
      promotions.set(localId, p);
      const done = () => promotions.delete(localId);
      p.then(done, done);
      return inBackground(p);
    }

    /**
     * Sends, one at a time, every symbol of a server group that the server has not confirmed.
     * All of them count as on their way from the start, so a refresh meanwhile keeps them.
     */
    async function pushUnconfirmed(groupId: string): Promise<void> {
      const g = findGroup(groupId);
      if (!g) return;
      const todo = g.symbols.filter((s) => !g.itemIdMap[s.symbol] && !adding.has(pairKey(groupId, s.symbol)));
      for (const s of todo) adding.add(pairKey(groupId, s.symbol));
      for (const s of todo) {
        const now = findGroup(groupId);
        if (!now || !now.symbols.some((x) => x.symbol === s.symbol)) {
          adding.delete(pairKey(groupId, s.symbol));
          cancelled.delete(pairKey(groupId, s.symbol));
          continue;
        }
        await postItem(groupId, now.symbols.find((x) => x.symbol === s.symbol)!);
      }
    }

    /** A restored local group goes to the server whole; on failure it stays pending. */
    function syncLocalGroup(localId: string): void {
      void promote(localId)
        .then((serverId) => inBackground(pushUnconfirmed(serverId)))
        .catch((e) => warn(`could not put ${quoted(findGroup(localId)?.name ?? localId)} on the server`, e));
    }

    // ---- item requests ----
    /**
     * POSTs one item. On success the id is kept (and the server's quote fields merged); when the
     * server does not keep it, the symbol is taken out again with the failed-save toast.
     */
    function postItem(groupId: string, asset: AssetRef): Promise<void> {
      const key = pairKey(groupId, asset.symbol);
      adding.add(key);
      const p = (async () => {
        let item: ServerItem;
        try {
          item = await edit(() => api.post<ServerItem>(`/watchlists/${enc(groupId)}/items`, { symbol: asset.symbol, type: asset.type }));
        } catch (e) {
          adding.delete(key);
          if (cancelled.delete(key)) return;
          warn(`could not add ${asset.symbol}`, e);
          const g = findGroup(groupId);
          if (g && g.symbols.some((s) => s.symbol === asset.symbol) && !g.itemIdMap[asset.symbol]) {
            updateGroup(groupId, (x) => ({ ...x, symbols: x.symbols.filter((s) => s.symbol !== asset.symbol) }));
          }
          deps.toast('error', couldNotSaveText(asset.symbol, deps.systemLanguage()));
          return;
        }
        adding.delete(key);
        resetFetchers();
        const itemId = item && item.id !== undefined && item.id !== null ? String(item.id) : null;
        if (cancelled.delete(key)) {
          // Removed while the add was on its way: take it off the server as well.
          if (itemId) void deleteItem(groupId, asset.symbol, itemId, null);
          return;
        }
        if (!itemId) return;
        const hadPrice = num(item.currentPrice) !== undefined;
        updateGroup(groupId, (g) => ({
          ...g,
          itemIdMap: { ...g.itemIdMap, [asset.symbol]: itemId },
          symbols: g.symbols.map((s) =>
            s.symbol !== asset.symbol
              ? s
              : withOptional(s, {
                  name: text(item.name),
                  price: num(item.currentPrice),
                  changePercent: num(item.dayChangePercent),
                  currency: text(item.currency),
                  exchange: text(item.exchange),
                }),
          ),
        }));
        if (!hadPrice) void inBackground(get().refreshPrices());
      })();
      return inBackground(p);
    }

    /**
     * DELETEs one item; concurrent deletes of the same item share the request. A refused delete
     * puts the symbol back where it was (`restore`); an item already gone counts as deleted.
     */
    function deleteItem(groupId: string, symbol: string, itemId: string, restore: { ref: AssetRef; index: number } | null): Promise<void> {
      const key = `${groupId}\u0000${itemId}`;
      const running = deletes.get(key);
      if (running) return running;
      const pair = pairKey(groupId, symbol);
      removing.add(pair);
      const p = (async () => {
        try {
          await edit(() => api.delete(`/watchlists/${enc(groupId)}/items/${enc(itemId)}`));
        } catch (e) {
          if (statusOf(e) === 404) return;
          warn(`could not remove ${symbol}`, e);
          if (!restore) return;
          const g = findGroup(groupId);
          if (!g || g.symbols.some((s) => s.symbol === symbol)) return;
          updateGroup(groupId, (x) => {
            const symbols = [...x.symbols];
            symbols.splice(Math.min(restore.index, symbols.length), 0, restore.ref);
            return { ...x, symbols, itemIdMap: { ...x.itemIdMap, [symbol]: itemId } };
          });
          deps.toast('error', couldNotSaveText(symbol, deps.systemLanguage()));
        } finally {
          removing.delete(pair);
          deletes.delete(key);
          resetFetchers();
        }
      })();
      deletes.set(key, p);
      return inBackground(p);
    }

    /** The server's groups, and whether they are still current enough to adopt. */
    async function readAllWatchlists(): Promise<{ groups: WatchlistGroup[]; current: boolean }> {
      const { value, epoch } = await allFetcher.read();
      if (!Array.isArray(value)) throw new Error('watchlists: payload is not a list');
      const groups = (value as ServerWatchlist[]).filter((w) => w && w.id !== undefined).map(serverToGroup);
      return { groups, current: epoch === editEpoch && reconciling === 0 };
    }
    /** Runs one request that changes watchlists on the server, marking its start and end. */
    function edit<T>(p: () => Promise<T>): Promise<T> {
      editEpoch += 1;
      const done = () => {
        editEpoch += 1;
      };
      const out = p();
      out.then(done, done);
      return out;
    }

    // ---- folders ----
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

    function resetForUser(): void {
      for (const key of [...adding]) cancelled.add(key);
      const groups = [localMain()];
      setGroups(groups, LOCAL_MAIN_ID);
      set({ folders: [], recentlyViewed: [], ...derived(groups, LOCAL_MAIN_ID) });
      if (folderTimer !== null) clearTimeout(folderTimer);
      folderTimer = null;
      folderVersion += 1;
      saveGroups();
      saveActive();
      write(FOLDERS_KEY, '[]');
      remove(FOLDERS_DIRTY_KEY);
      write(RECENTLY_VIEWED_KEY, '[]');
      resetFetchers();
    }

    return {
      searchQuery: '',
      searchResults: [],
      searchLoading: false,
      activeFilter: null,
      categories: emptyCategories(),
      watchlists: init.groups,
      activeWatchlistId: init.activeId,
      watchlistLoading: false,
      ...derived(init.groups, init.activeId),
      folders: initialFolders(),
      recentlyViewed: uniqueRefs(readJson(RECENTLY_VIEWED_KEY)).slice(0, RECENT_LIMIT),

      // ---- search ----
      setSearchQuery(q) {
        set({ searchQuery: q });
      },

      async runSearch(q) {
        const seq = ++searchSeq;
        if (q.trim().length < 2) {
          set({ searchResults: [], searchLoading: false });
          return;
        }
        set({ searchLoading: true });
        const filter = get().activeFilter;
        const path = `/assets/search?q=${enc(q)}&limit=${SEARCH_LIMIT}${filter ? `&type=${filter.toLowerCase()}` : ''}`;
        let results: AssetRef[] = [];
        try {
          const answer = await api.get<{ results?: unknown }>(path);
          const list = Array.isArray(answer?.results) ? answer.results : [];
          for (const r of list as Array<Record<string, unknown>>) {
            if (!r || typeof r.symbol !== 'string' || !r.symbol) continue;
            results.push(
              withOptional(
                { symbol: r.symbol, name: text(r.name) ?? r.symbol, type: normalizeAssetType(r.type) ?? inferAssetType(r.symbol) },
                { exchange: text(r.exchange), currency: text(r.currency) ?? text(r.quoteCurrency) },
              ),
            );
          }
        } catch {
          results = [];
        }
        // An answer to an older query, or overtaken by a newer request, is dropped.
        if (seq !== searchSeq || get().searchQuery !== q) return;
        set({ searchResults: results, searchLoading: false });
      },

      setActiveFilter(filter) {
        set({ activeFilter: filter });
        const q = get().searchQuery;
        if (q.trim().length >= 2) void get().runSearch(q);
      },

      clearSearch() {
        searchSeq += 1;
        set({ searchQuery: '', searchResults: [], searchLoading: false, activeFilter: null });
      },

      // ---- Top Movers ----
      toggleCategory(type) {
        const c = get().categories[type];
        const expanded = !c.expanded;
        set({ categories: { ...get().categories, [type]: { ...c, expanded } } });
        if (expanded && c.items.length === 0) void get().loadCategory(type);
      },

      async loadCategory(type) {
        const kind = MOVERS_KIND[type];
        if (!kind) return;
        const patch = (p: Partial<MoverCategory>) => set({ categories: { ...get().categories, [type]: { ...get().categories[type], ...p } } });
        patch({ loading: true });
        try {
          const items = await readMovers(type, kind);
          patch({ items, loading: false });
        } catch {
          patch({ loading: false });
        }
      },

      // ---- groups ----
      async loadWatchlist() {
        void get().loadFolders();
        set({ watchlistLoading: true });
        let server: { groups: WatchlistGroup[]; current: boolean };
        try {
          server = await readAllWatchlists();
        } catch {
          try {
            const epoch = editEpoch;
            const one = serverToGroup(await defaultFetcher.read());
            server = { groups: [one], current: epoch === editEpoch && reconciling === 0 };
          } catch {
            set({ watchlistLoading: false });
            return;
          }
        }
        // An empty answer keeps the local groups; so does an answer older than an edit.
        if (server.groups.length === 0 || !server.current) {
          set({ watchlistLoading: false });
          return;
        }
        adoptServerGroups(server.groups);
        set({ watchlistLoading: false });
      },

      async refreshPrices() {
        const categories = get().categories;
        for (const type of ASSET_TYPES) {
          const c = categories[type];
          const kind = MOVERS_KIND[type];
          if (!c.expanded || c.items.length === 0 || !kind) continue;
          void readMovers(type, kind).then(
            (items) => set({ categories: { ...get().categories, [type]: { ...get().categories[type], items } } }),
            () => {},
          );
        }
        if (get().watchlists.length === 0) return;
        try {
          const server = await readAllWatchlists();
          if (server.groups.length > 0 && server.current) adoptServerGroups(server.groups);
        } catch {
          // the last known groups stay
        }
      },

      setActiveWatchlist(id) {
        if (!findGroup(id)) return;
        setGroups(get().watchlists, id);
        saveActive();
      },

      async createWatchlistGroup(input) {
        const name = input.trim();
        if (!name) throw nameRequired();
        if (get().watchlists.some((g) => g.name.toLowerCase() === name.toLowerCase())) throw nameTaken(name);
        const made = await edit(() => api.post<{ id: string | number; name?: string }>('/watchlists', { name }));
        const group: WatchlistGroup = {
          id: String(made.id),
          name: typeof made.name === 'string' && made.name ? made.name : name,
          symbols: [],
          itemIdMap: {},
        };
        setGroups([...get().watchlists, group], group.id);
        saveGroups();
        saveActive();
        resetFetchers();
        return group.id;
      },

      async renameWatchlistGroup(id, input) {
        const name = input.trim();
        if (!name) throw nameRequired();
        const group = findGroup(id);
        if (!group) throw new WatchlistError('Watchlist not found', 'notFound');
        if (get().watchlists.some((g) => g.id !== id && g.name.toLowerCase() === name.toLowerCase())) throw nameTaken(name);
        const old = group.name;
        updateGroup(id, (g) => ({ ...g, name }));
        if (isLocalId(id)) return;
        try {
          await edit(() => api.patch(`/watchlists/${enc(id)}`, { name }));
        } catch (e) {
          updateGroup(id, (g) => ({ ...g, name: old }));
          throw e;
        }
        resetFetchers();
      },

      async deleteWatchlistGroup(id) {
        const before = get().watchlists;
        const at = before.findIndex((g) => g.id === id);
        if (at < 0) return;
        if (before.length === 1) throw new WatchlistError('Cannot delete the last watchlist', 'lastWatchlist');
        const beforeActive = get().activeWatchlistId;
        const wasActive = activeGroupOf(before, beforeActive)?.id === id;
        const groups = before.filter((g) => g.id !== id);
        const activeId = wasActive ? (at > 0 ? before[at - 1].id : groups[0].id) : beforeActive;
        setGroups(groups, activeId);
        saveGroups();
        saveActive();
        if (isLocalId(id)) return;
        try {
          await edit(() => api.delete(`/watchlists/${enc(id)}`));
        } catch (e) {
          setGroups(before, beforeActive);
          saveGroups();
          saveActive();
          throw e;
        }
        resetFetchers();
      },

      async replaceWatchlists(snapshot) {
        const before = new Map(get().watchlists.map((g) => [g.id, g]));
        const snapGroups = Array.isArray(snapshot?.groups) ? snapshot.groups : [];
        const groups: WatchlistGroup[] = snapGroups.map((sg) => {
          const b = before.get(sg.id);
          const symbols: AssetRef[] = [];
          const itemIdMap: Record<string, string> = {};
          for (const symbol of sg.symbols ?? []) {
            if (typeof symbol !== 'string' || !symbol || symbols.some((s) => s.symbol === symbol)) continue;
            symbols.push(b?.symbols.find((s) => s.symbol === symbol) ?? { symbol, name: symbol, type: 'STOCK' });
            if (b?.itemIdMap[symbol]) itemIdMap[symbol] = b.itemIdMap[symbol];
          }
          const g: WatchlistGroup = { id: sg.id, name: sg.name, symbols, itemIdMap };
          if (isLocalId(sg.id)) g.pendingSync = true;
          return g;
        });
        if (groups.length === 0) groups.push({ ...localMain(), pendingSync: true });
        const activeId = snapshot?.activeId && groups.some((g) => g.id === snapshot.activeId) ? snapshot.activeId : groups[0].id;
        setGroups(groups, activeId);
        saveGroups();
        saveActive();
        if (snapGroups.length === 0) return;

        const log = (message: string, e?: unknown) => console.warn(`[replaceWatchlists] ${message}`, e ?? '');
        reconciling += 1;
        try {
          for (const g of groups) {
            const b = before.get(g.id);
            try {
              if (isLocalId(g.id) || !b) {
                // A group the server does not know: create it (a local one through its promotion,
                // which an add meanwhile shares), then its items.
                const serverId = isLocalId(g.id) ? await promote(g.id) : String((await api.post<{ id: string | number }>('/watchlists', { name: g.name })).id);
                const map: Record<string, string> = {};
                for (const s of g.symbols) {
                  try {
                    const item = await api.post<ServerItem>(`/watchlists/${enc(serverId)}/items`, { symbol: s.symbol, type: s.type });
                    if (item?.id !== undefined && item.id !== null) map[s.symbol] = String(item.id);
                  } catch (e) {
                    log(`failed to add ${s.symbol} to ${quoted(g.name)}`, e);
                  }
                }
                const holder = findGroup(g.id) ? g.id : serverId;
                if (findGroup(holder)) {
                  const wasActive = get().activeWatchlistId === holder;
                  const next = get().watchlists.map((x) => {
                    if (x.id !== holder) return x;
                    const { pendingSync: _pending, ...rest } = x;
                    return { ...rest, id: serverId, itemIdMap: { ...x.itemIdMap, ...map } };
                  });
                  setGroups(next, wasActive ? serverId : get().activeWatchlistId);
                  saveGroups();
                  saveActive();
                }
                continue;
              }
              if (b.name !== g.name) {
                try {
                  await api.patch(`/watchlists/${enc(g.id)}`, { name: g.name });
                } catch (e) {
                  log(`failed to rename ${quoted(b.name)} → ${quoted(g.name)}`, e);
                }
              }
              for (const s of b.symbols) {
                if (g.symbols.some((x) => x.symbol === s.symbol)) continue;
                const itemId = b.itemIdMap[s.symbol];
                if (!itemId) continue;
                try {
                  await api.delete(`/watchlists/${enc(g.id)}/items/${enc(itemId)}`);
                } catch (e) {
                  if (statusOf(e) !== 404) log(`failed to remove ${s.symbol} from ${quoted(g.name)}`, e);
                }
              }
              const map: Record<string, string> = {};
              for (const s of g.symbols) {
                const kept = b.symbols.some((x) => x.symbol === s.symbol) ? b.itemIdMap[s.symbol] : undefined;
                if (kept) {
                  map[s.symbol] = kept;
                  continue;
                }
                try {
                  const item = await api.post<ServerItem>(`/watchlists/${enc(g.id)}/items`, { symbol: s.symbol, type: s.type });
                  if (item?.id !== undefined && item.id !== null) map[s.symbol] = String(item.id);
                } catch (e) {
                  log(`failed to add ${s.symbol} to ${quoted(g.name)}`, e);
                }
              }
              updateGroup(g.id, (x) => ({ ...x, itemIdMap: map }));
            } catch (e) {
              log(`failed to sync group ${quoted(g.name)}`, e);
            }
          }
        } catch (e) {
          log('reconcile loop crashed', e);
        } finally {
          reconciling -= 1;
          resetFetchers();
        }
      },

      addToWatchlist(asset) {
        const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
        if (!group || group.symbols.some((s) => s.symbol === asset.symbol)) return;
        deps.track('watchlist_asset_added', { symbol: asset.symbol, asset_type: asset.type });
        const entry = withOptional(
          { symbol: asset.symbol, name: asset.name || asset.symbol, type: asset.type },
          { currency: asset.currency, exchange: asset.exchange },
        );
        updateGroup(group.id, (g) => ({ ...g, symbols: [...g.symbols, entry] }));
        if (!isLocalId(group.id)) {
          void postItem(group.id, entry);
          return;
        }
        // A local group becomes a server watchlist on its first add; concurrent adds share it.
        const key = pairKey(group.id, entry.symbol);
        adding.add(key);
        void promote(group.id).then(
          (serverId) => {
            adding.delete(key);
            if (cancelled.delete(key)) return inBackground(pushUnconfirmed(serverId));
            return inBackground(postItem(serverId, entry).then(() => pushUnconfirmed(serverId)));
          },
          (e) => {
            adding.delete(key);
            if (cancelled.delete(key)) return;
            warn(`could not create the watchlist for ${entry.symbol}`, e);
            updateGroup(group.id, (g) => ({ ...g, symbols: g.symbols.filter((s) => s.symbol !== entry.symbol) }));
            deps.toast('error', couldNotSaveText(entry.symbol, deps.systemLanguage()));
          },
        );
      },

      setSymbols(symbols) {
        const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
        if (!group) return;
        const list: AssetRef[] = [];
        for (const symbol of symbols) {
          if (typeof symbol !== 'string' || !symbol || list.some((s) => s.symbol === symbol)) continue;
          list.push(group.symbols.find((s) => s.symbol === symbol) ?? { symbol, name: symbol, type: 'STOCK' });
        }
        updateGroup(group.id, (g) => ({ ...g, symbols: list }));
      },

      removeFromWatchlist(symbol) {
        const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
        if (!group) return;
        deps.track('watchlist_asset_removed', { symbol });
        const index = group.symbols.findIndex((s) => s.symbol === symbol);
        if (index < 0) return;
        const ref = group.symbols[index];
        const itemId = group.itemIdMap[symbol];
        updateGroup(group.id, (g) => {
          const itemIdMap = { ...g.itemIdMap };
          delete itemIdMap[symbol];
          return { ...g, symbols: g.symbols.filter((s) => s.symbol !== symbol), itemIdMap };
        });
        const key = pairKey(group.id, symbol);
        if (adding.has(key)) cancelled.add(key);
        if (itemId && !isLocalId(group.id)) void deleteItem(group.id, symbol, itemId, { ref, index });
      },

      addSymbols(symbols) {
        let added = 0;
        for (const raw of symbols) {
          const symbol = typeof raw === 'string' ? raw.trim() : '';
          const group = activeGroupOf(get().watchlists, get().activeWatchlistId);
          if (!symbol || !group || group.symbols.some((s) => s.symbol === symbol)) continue;
          get().addToWatchlist({ symbol, name: symbol, type: inferAssetType(symbol) });
          added += 1;
        }
        return added;
      },

      replaceActiveSymbols(symbols) {
        const active = activeGroupOf(get().watchlists, get().activeWatchlistId);
        const snapshot: WatchlistSnapshot = {
          activeId: active?.id ?? null,
          groups: get().watchlists.map((g) => ({ id: g.id, name: g.name, symbols: g.id === active?.id ? symbols : g.symbols.map((s) => s.symbol) })),
        };
        return get().replaceWatchlists(snapshot);
      },

      addToRecentlyViewed(asset) {
        const entry = withOptional({ symbol: asset.symbol, name: asset.name || asset.symbol, type: asset.type }, {
          exchange: asset.exchange,
          currency: asset.currency,
        });
        const list = [entry, ...get().recentlyViewed.filter((r) => r.symbol !== asset.symbol)].slice(0, RECENT_LIMIT);
        set({ recentlyViewed: list });
        write(RECENTLY_VIEWED_KEY, JSON.stringify(list));
      },

      // ---- folders ----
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
          if (folderTimer !== null) clearTimeout(folderTimer);
          folderTimer = null;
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
        if (folderTimer !== null) clearTimeout(folderTimer);
        folderTimer = null;
        void putFolders();
      },

      adoptUser(userId) {
        if (!userId) return;
        const owner = read(WATCHLIST_GROUPS_OWNER_KEY);
        const previous = currentUser;
        currentUser = userId;
        const foreign = (owner !== null && owner !== userId) || (previous !== null && previous !== userId);
        if (foreign) resetForUser();
        else write(WATCHLIST_GROUPS_OWNER_KEY, userId);
      },
    };

    async function readMovers(type: AssetType, kind: string): Promise<AssetRef[]> {
      const fetchOne = (exchange?: string) =>
        api.get<Record<string, unknown>>(`/movers/${kind}?top=${MOVERS_TOP}${exchange ? `&exchange=${enc(exchange)}` : ''}`);
      const hasData = (a: Record<string, unknown> | null | undefined) =>
        !!a && ((Array.isArray(a.gainers) && a.gainers.length > 0) || (Array.isArray(a.losers) && a.losers.length > 0));
      let answer = await fetchOne();
      if (kind === 'stocks' && !hasData(answer)) {
        for (const exchange of STOCK_FALLBACK_EXCHANGES) {
          try {
            const next = await fetchOne(exchange);
            if (hasData(next)) {
              answer = next;
              break;
            }
          } catch {
            // the next exchange is asked
          }
        }
      }
      const exchange = text(answer?.exchange);
      const rows = [
        ...(Array.isArray(answer?.gainers) ? answer.gainers : []),
        ...(Array.isArray(answer?.losers) ? answer.losers : []),
      ] as Array<Record<string, unknown>>;
      return rows
        .filter((r) => r && typeof r.symbol === 'string' && r.symbol)
        .map((r) =>
          withOptional(
            { symbol: r.symbol as string, name: r.symbol as string, type },
            { price: num(r.price), change: num(r.change), changePercent: num(r.percent_change), currency: text(r.currency), exchange },
          ),
        );
    }
  });

  return Object.assign(store, {
    readDefaultWatchlist: () => defaultFetcher.read(),
    async idle() {
      while (background.size > 0) await Promise.allSettled([...background]);
    },
  });
}
