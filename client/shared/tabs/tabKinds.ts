// What every feature may know of a docking tab: its record, and the asset tab's identity and
// parameters. The kinds themselves are declared in workspace/tabs/catalog.tsx.
import { isAssetType, type AssetRef, type AssetType } from '../asset/assetRef';

export interface TabRecord {
  id: string;
  component: string;
  tabComponent: string;
  title: string;
  params: Record<string, unknown>;
}

export const ASSET_TAB = { component: 'asset', tabComponent: 'assetTab' } as const;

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

/** A saved asset tab's record made fit to add again, or null when it is not one. */
export function parseAssetTabRecord(v: unknown): TabRecord | null {
  if (!v || typeof v !== 'object') return null;
  const { id, params } = v as Record<string, unknown>;
  if (typeof id !== 'string') return null;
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
