// In-memory cache of what each asset panel last loaded, keyed "{symbol}:{range}". It outlives the
// panels so a reopened asset shows its data at once; entries older than PANEL_CACHE_TTL_MS count
// as absent for loading but still serve the analysis summary.
import type { PanelCacheEntry } from './types';

export const PANEL_CACHE_TTL_MS = 60_000;

const entries = new Map<string, PanelCacheEntry>();

export function panelCacheKey(symbol: string, range: string): string {
  return `${symbol}:${range}`;
}

export function readPanelCache(key: string): PanelCacheEntry | null {
  return entries.get(key) ?? null;
}

/** The entry when it is young enough to restore a panel from, else null. */
export function freshPanelCache(key: string, now: number = Date.now()): PanelCacheEntry | null {
  const entry = entries.get(key);
  if (!entry || now - entry.fetchedAt >= PANEL_CACHE_TTL_MS) return null;
  return entry;
}

/** Merges a patch into the entry (creating it). A patch without fetchedAt keeps the entry's time,
 *  so late section answers do not make an old quote look fresh. */
export function writePanelCache(key: string, patch: Partial<PanelCacheEntry>): PanelCacheEntry {
  const prev = entries.get(key);
  const next: PanelCacheEntry = {
    quote: null,
    bars: [],
    fetchedAt: Date.now(),
    ...prev,
    ...patch,
  };
  entries.set(key, next);
  return next;
}

/** Newest entry of a symbol whatever its range and age, or null. */
export function newestPanelCacheEntry(symbol: string): PanelCacheEntry | null {
  const prefix = `${symbol}:`;
  const wanted = symbol.toUpperCase();
  let best: PanelCacheEntry | null = null;
  for (const [key, entry] of entries) {
    const match = key.startsWith(prefix) || key.slice(0, key.lastIndexOf(':')).toUpperCase() === wanted;
    if (match && (!best || entry.fetchedAt > best.fetchedAt)) best = entry;
  }
  return best;
}

/** Test hook: forget everything. */
export function clearPanelCache(): void {
  entries.clear();
}
