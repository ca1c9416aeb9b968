// What the Explorer's rows do outside the sidebar: open an asset's tab, hand assets to the
// chat as context, copy a symbol.
import { chatStore } from '../../assistant';
import type { AssetRef } from '../../shared/asset/assetRef';
import { LayoutStore } from '../../workspace';

export function openAsset(asset: AssetRef): void {
  LayoutStore.getState().openAssetTab({
    symbol: asset.symbol,
    type: asset.type,
    name: asset.name,
    ...(asset.exchange ? { exchange: asset.exchange } : {}),
    ...(asset.currency ? { currency: asset.currency } : {}),
  });
}

/** Adds each asset as chat context and shows the chat column when it is collapsed. */
export function analyzeWithAI(assets: AssetRef[]): void {
  for (const a of assets) chatStore.getState().addContext({ symbol: a.symbol, type: a.type, name: a.name });
  if (LayoutStore.getState().chatCollapsed) LayoutStore.getState().toggleChat();
}

export function copySymbol(symbol: string): void {
  try {
    void navigator.clipboard?.writeText(symbol).catch(() => {});
  } catch {
    // no clipboard: nothing to do
  }
}
