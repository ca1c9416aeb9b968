// The docking area's tab kinds. The panel id is a tab's identity: at most one tab per id.
// Pure data: the views for each `component` live in workspace/tabViews.tsx.
import { isAssetType, type AssetRef, type AssetType } from '../asset/assetRef';

export interface TabRecord {
  id: string;
  component: string;
  tabComponent: string;
  title: string;
  params: Record<string, unknown>;
}

interface FixedTab {
  id: string;
  component: string;
  tabComponent: string;
  title: string;
}

export const FIXED_TABS = {
  dashboard: { id: 'dashboard', component: 'dashboard', tabComponent: 'dashboardTab', title: 'Dashboard' },
  settings: { id: 'settings', component: 'settings', tabComponent: 'settingsTab', title: 'Settings' },
  status: { id: 'status', component: 'status', tabComponent: 'statusTab', title: 'Status' },
  portfolio: { id: 'portfolio', component: 'portfolio', tabComponent: 'portfolioTab', title: 'Portfolio' },
  botPortfolio: { id: 'bot-portfolio', component: 'botPortfolio', tabComponent: 'botPortfolioTab', title: 'AI Portfolio' },
  earningsCalendar: {
    id: 'earnings-calendar',
    component: 'earningsCalendar',
    tabComponent: 'earningsCalendarTab',
    title: 'Earnings Calendar',
  },
} as const satisfies Record<string, FixedTab>;

export type FixedTabKind = keyof typeof FIXED_TABS;
export const ASSET_TAB = { component: 'asset', tabComponent: 'assetTab' } as const;

export type TabComponent = (typeof FIXED_TABS)[FixedTabKind]['component'] | typeof ASSET_TAB.component;
export type TabHeaderComponent = (typeof FIXED_TABS)[FixedTabKind]['tabComponent'] | typeof ASSET_TAB.tabComponent;

const FIXED_BY_ID: ReadonlyMap<string, FixedTab> = new Map(Object.values(FIXED_TABS).map((t) => [t.id, t]));

/** The asset a tab stands for; only the identifying fields, quotes go stale. */
export type TabAsset = Pick<AssetRef, 'symbol' | 'type' | 'name' | 'exchange' | 'currency'>;

export function assetTabId(asset: Pick<AssetRef, 'type' | 'symbol'>): string {
  return `${asset.type}-${asset.symbol}`;
}

/** Splits "{TYPE}-{SYMBOL}" at the first "-"; null when the id is not an asset tab's. */
export function parseAssetTabId(id: string): { type: AssetType; symbol: string } | null {
  const dash = id.indexOf('-');
  if (dash < 1) return null;
  const type = id.slice(0, dash);
  return isAssetType(type) ? { type, symbol: id.slice(dash + 1) } : null;
}

/** Whether a panel id names one of the known kinds (only those are saved). */
export function isKnownTabId(id: string): boolean {
  return FIXED_BY_ID.has(id) || parseAssetTabId(id) !== null;
}

export function fixedTabRecord(kind: FixedTabKind): TabRecord {
  const t = FIXED_TABS[kind];
  return { id: t.id, component: t.component, tabComponent: t.tabComponent, title: t.title, params: {} };
}

export function toTabAsset(v: unknown): TabAsset | null {
  if (!v || typeof v !== 'object') return null;
  const { symbol, type, name, exchange, currency } = v as Record<string, unknown>;
  if (typeof symbol !== 'string' || !symbol.trim() || !isAssetType(type)) return null;
  const asset: TabAsset = { symbol, type, name: typeof name === 'string' && name ? name : symbol };
  if (typeof exchange === 'string' && exchange) asset.exchange = exchange;
  if (typeof currency === 'string' && currency) asset.currency = currency;
  return asset;
}

export function assetTabRecord(asset: TabAsset): TabRecord {
  return {
    id: assetTabId(asset),
    component: ASSET_TAB.component,
    tabComponent: ASSET_TAB.tabComponent,
    title: asset.symbol,
    params: { asset },
  };
}

/**
 * A saved record made fit to add again, or null when it no longer parses. The kind is taken
 * from the id, so a record saved by an older build with other view names still restores.
 */
export function parseTabRecord(v: unknown): TabRecord | null {
  if (!v || typeof v !== 'object') return null;
  const { id, params } = v as Record<string, unknown>;
  if (typeof id !== 'string') return null;
  const fixed = FIXED_BY_ID.get(id);
  if (fixed) return { ...fixed, params: {} };
  const ref = parseAssetTabId(id);
  if (!ref || !ref.symbol.trim()) return null;
  const saved = toTabAsset(params && typeof params === 'object' ? (params as Record<string, unknown>).asset : null);
  // The id is the identity: an asset whose fields disagree with it is rebuilt from the id.
  const asset = saved && assetTabId(saved) === id ? saved : { symbol: ref.symbol, type: ref.type, name: ref.symbol };
  const record = assetTabRecord(asset);
  // The section the user last focused, so a restored tab returns to it.
  const section = params && typeof params === 'object' ? (params as Record<string, unknown>).section : undefined;
  if (typeof section === 'string' && section) record.params.section = section;
  return record;
}

export function tabAssetOf(params: unknown): TabAsset | null {
  return params && typeof params === 'object' ? toTabAsset((params as Record<string, unknown>).asset) : null;
}
