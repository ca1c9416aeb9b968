// The asset store's data: watchlist groups, folders and Top Movers categories, and how the
// server's and the stored forms become them.
import { inferAssetType, normalizeAssetType, type AssetRef, type AssetType } from '../../shared/asset/assetRef';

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
export const nameRequired = () => new WatchlistError('Watchlist name is required', 'nameRequired');
export const nameTaken = (name: string) => new WatchlistError(`Watchlist "${name}" already exists`, 'nameTaken', { name });
export const enc = encodeURIComponent;
export const quoted = (name: string) => `"${name}"`;

/** The one toast of a change the server did not keep; it follows the system language. */
export function couldNotSaveText(symbol: string, systemLanguage: string): string {
  return systemLanguage.toLowerCase().startsWith('es')
    ? `No se pudo guardar ${symbol} en la watchlist.`
    : `Could not save ${symbol} to watchlist.`;
}

export const statusOf = (e: unknown): number | undefined => {
  const s = (e as { status?: unknown } | null)?.status;
  return typeof s === 'number' ? s : undefined;
};

// ---- conversions ----

export const num = (v: unknown): number | undefined => (typeof v === 'number' && Number.isFinite(v) ? v : undefined);
export const text = (v: unknown): string | undefined => (typeof v === 'string' && v !== '' ? v : undefined);

/** The ref with each defined field of `extra` set; an undefined one leaves no key behind. */
export function withOptional(ref: AssetRef, extra: Partial<AssetRef>): AssetRef {
  const out: AssetRef = { ...ref };
  let key: keyof AssetRef;
  for (key in extra) setDefined(out, key, extra[key]);
  return out;
}

function setDefined<K extends keyof AssetRef>(ref: AssetRef, key: K, value: AssetRef[K] | undefined): void {
  if (value !== undefined) ref[key] = value;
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

export function toServerFolder(f: WatchlistFolder): ServerFolder {
  return { id: f.id, name: f.name, parentId: f.parentId, symbols: [...f.items], expanded: f.expanded };
}

export function fromServerFolder(v: unknown): WatchlistFolder | null {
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

export function uniqueRefs(list: unknown): AssetRef[] {
  const out: AssetRef[] = [];
  for (const v of Array.isArray(list) ? list : []) {
    const ref = readRef(v);
    if (ref && !out.some((r) => r.symbol === ref.symbol)) out.push(ref);
  }
  return out;
}

export function readIdMap(v: unknown): Record<string, string> {
  const out: Record<string, string> = {};
  if (!v || typeof v !== 'object' || Array.isArray(v)) return out;
  for (const [k, id] of Object.entries(v as Record<string, unknown>)) if (typeof id === 'string' || typeof id === 'number') out[k] = String(id);
  return out;
}

export function readGroup(v: unknown): WatchlistGroup | null {
  if (!v || typeof v !== 'object') return null;
  const g = v as Record<string, unknown>;
  if (typeof g.id !== 'string' || !g.id || typeof g.name !== 'string') return null;
  const group: WatchlistGroup = { id: g.id, name: g.name, symbols: uniqueRefs(g.symbols), itemIdMap: readIdMap(g.itemIdMap) };
  if (g.pendingSync === true) group.pendingSync = true;
  return group;
}

/** Every kind spelled out, so a new asset type cannot be left without its category. */
export function emptyCategories(): Record<AssetType, MoverCategory> {
  const blank = (): MoverCategory => ({ items: [], loading: false, expanded: false });
  return { STOCK: blank(), CRYPTO: blank(), FOREX: blank(), COMMODITY: blank() };
}

export const localMain = (): WatchlistGroup => ({ id: LOCAL_MAIN_ID, name: 'Main', symbols: [], itemIdMap: {} });

export function activeGroupOf(groups: WatchlistGroup[], activeId: string | null): WatchlistGroup | null {
  return groups.find((g) => g.id === activeId) ?? groups[0] ?? null;
}

export function derived(groups: WatchlistGroup[], activeId: string | null) {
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
