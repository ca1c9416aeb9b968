// Which regions the status bar shows; the status bar's menu and the "global-markets" widget's
// stars edit the same list. At least one region always stays visible.
import { createStore } from 'zustand/vanilla';
import { MARKET_STATUS_BAR_REGIONS_KEY } from '../../../core/persist/keys';
import { storageGet, storageSet } from '../../../core/persist/localStore';

export const REGION_CODES = ['US', 'EU', 'AS', 'LA'] as const;
export type RegionCode = (typeof REGION_CODES)[number];

export function isRegionCode(v: unknown): v is RegionCode {
  return typeof v === 'string' && (REGION_CODES as readonly string[]).includes(v);
}

/** Known codes in canonical order; missing, unreadable or empty means all four. */
export function parseVisibleRegions(raw: string | null): RegionCode[] {
  let list: unknown;
  try {
    list = raw === null ? null : JSON.parse(raw);
  } catch {
    list = null;
  }
  const wanted = new Set(Array.isArray(list) ? list.filter(isRegionCode) : []);
  const kept = REGION_CODES.filter((c) => wanted.has(c));
  return kept.length ? kept : [...REGION_CODES];
}

export interface VisibleRegionsState {
  visible: RegionCode[];
}

export const VisibleRegionsStore = createStore<VisibleRegionsState>()(() => ({
  visible: parseVisibleRegions(storageGet(MARKET_STATUS_BAR_REGIONS_KEY)),
}));

/** Shows or hides a region and saves at once; the last visible region cannot be hidden. */
export function toggleRegion(code: RegionCode): void {
  const { visible } = VisibleRegionsStore.getState();
  const shown = visible.includes(code);
  if (shown && visible.length === 1) return;
  const next = REGION_CODES.filter((c) => (c === code ? !shown : visible.includes(c)));
  VisibleRegionsStore.setState({ visible: next });
  storageSet(MARKET_STATUS_BAR_REGIONS_KEY, JSON.stringify(next));
}

/** Test hook: reads the saved list again. */
export function reloadVisibleRegions(): void {
  VisibleRegionsStore.setState({ visible: parseVisibleRegions(storageGet(MARKET_STATUS_BAR_REGIONS_KEY)) });
}
