// The watchlist body as flat rows (for a virtualised list), the visible order of its symbols
// and the multi-selection rules. Pure functions of the store's groups and folders.
import type { AssetRef } from '../../shared/asset/assetRef';
import type { WatchlistFolder } from '../../watchlists';

export type BodyRow =
  | { kind: 'folder'; key: string; folder: WatchlistFolder; depth: number; count: number }
  | { kind: 'item'; key: string; asset: AssetRef; depth: number; folderId: string | null };

interface Index {
  children: Map<string | null, WatchlistFolder[]>;
  inGroup: Map<string, AssetRef>;
}

function index(folders: WatchlistFolder[], items: AssetRef[]): Index {
  const byId = new Map(folders.map((f) => [f.id, f]));
  // A parent that is not in the list, or a chain of parents that comes back to the folder,
  // shows the folder at the root: stored data never hides a folder.
  const rootOf = (f: WatchlistFolder): boolean => {
    const seen = new Set<string>();
    for (let at = f.parentId; at !== null; at = byId.get(at)?.parentId ?? null) {
      if (!byId.has(at) || at === f.id || seen.has(at)) return true;
      seen.add(at);
    }
    return false;
  };
  const children = new Map<string | null, WatchlistFolder[]>();
  for (const f of folders) {
    const parent = f.parentId === null || rootOf(f) ? null : f.parentId;
    const list = children.get(parent) ?? [];
    list.push(f);
    children.set(parent, list);
  }
  return { children, inGroup: new Map(items.map((a) => [a.symbol, a])) };
}

/** Distinct assets of the folder and all its sub-folders that are in the active group. */
export function folderAssets(folders: WatchlistFolder[], items: AssetRef[], folderId: string): AssetRef[] {
  const { children, inGroup } = index(folders, items);
  const out = new Map<string, AssetRef>();
  const seen = new Set<string>();
  const walk = (f: WatchlistFolder) => {
    if (seen.has(f.id)) return;
    seen.add(f.id);
    for (const s of f.items) {
      const a = inGroup.get(s);
      if (a && !out.has(s)) out.set(s, a);
    }
    for (const c of children.get(f.id) ?? []) walk(c);
  };
  const start = folders.find((f) => f.id === folderId);
  if (start) walk(start);
  return [...out.values()];
}

/**
 * Root folders in list order, each as a tree (sub-folders first, then its own symbols in the
 * group, only below expanded folders), then the unfiled items.
 */
export function bodyRows(folders: WatchlistFolder[], items: AssetRef[]): BodyRow[] {
  const idx = index(folders, items);
  const rows: BodyRow[] = [];
  const filed = new Set(folders.flatMap((f) => f.items));
  const counts = new Map<string, number>();
  const count = (f: WatchlistFolder): number => {
    const known = counts.get(f.id);
    if (known !== undefined) return known;
    const n = folderAssets(folders, items, f.id).length;
    counts.set(f.id, n);
    return n;
  };
  const seen = new Set<string>();
  const walk = (f: WatchlistFolder, depth: number) => {
    if (seen.has(f.id)) return;
    seen.add(f.id);
    rows.push({ kind: 'folder', key: `f:${f.id}`, folder: f, depth, count: count(f) });
    if (!f.expanded) return;
    for (const c of idx.children.get(f.id) ?? []) walk(c, depth + 1);
    for (const s of f.items) {
      const a = idx.inGroup.get(s);
      if (a) rows.push({ kind: 'item', key: `i:${f.id}:${s}`, asset: a, depth: depth + 1, folderId: f.id });
    }
  };
  for (const f of idx.children.get(null) ?? []) walk(f, 0);
  for (const a of items) if (!filed.has(a.symbol)) rows.push({ kind: 'item', key: `i::${a.symbol}`, asset: a, depth: 0, folderId: null });
  return rows;
}

/** The symbols in the order the body shows them (collapsed folders contribute nothing). */
export function visibleOrder(rows: BodyRow[]): string[] {
  const out: string[] = [];
  for (const r of rows) if (r.kind === 'item') out.push(r.asset.symbol);
  return out;
}

export interface Selection {
  /** Selected symbols in the order they were selected. */
  symbols: string[];
  anchor: string | null;
}

export const EMPTY_SELECTION: Selection = { symbols: [], anchor: null };

/** A click with Shift (range from the anchor) or Ctrl/Cmd (toggle); the clicked symbol becomes the anchor. */
export function clickSelect(sel: Selection, symbol: string, mode: 'range' | 'toggle', order: string[]): Selection {
  if (mode === 'toggle') {
    const has = sel.symbols.includes(symbol);
    return { symbols: has ? sel.symbols.filter((s) => s !== symbol) : [...sel.symbols, symbol], anchor: symbol };
  }
  const from = sel.anchor === null ? -1 : order.indexOf(sel.anchor);
  const to = order.indexOf(symbol);
  if (from < 0 || to < 0) return { symbols: [symbol], anchor: symbol };
  const [a, b] = from <= to ? [from, to] : [to, from];
  const range = new Set(order.slice(a, b + 1));
  return { symbols: [...sel.symbols, ...[...range].filter((s) => !sel.symbols.includes(s))], anchor: symbol };
}

/** Folders a symbol can move to: every folder except its own and everything below it, as an indented tree. */
export function pickerFolders(folders: WatchlistFolder[], exclude: string | null): Array<{ folder: WatchlistFolder; depth: number }> {
  const { children } = index(folders, []);
  const out: Array<{ folder: WatchlistFolder; depth: number }> = [];
  const seen = new Set<string>();
  const walk = (f: WatchlistFolder, depth: number) => {
    if (seen.has(f.id) || f.id === exclude) return;
    seen.add(f.id);
    out.push({ folder: f, depth });
    for (const c of children.get(f.id) ?? []) walk(c, depth + 1);
  };
  for (const f of children.get(null) ?? []) walk(f, 0);
  return out;
}
