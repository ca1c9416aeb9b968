// Opening an asset's notes from anywhere ("/note AAPL watch 180"): the asset's tab comes to the
// front, scrolls to its notes, and the notes section receives the draft once. Kept small: the
// section itself loads with the asset panel.
import { onAppEvent, sendAppEvent } from '../../core/events/appEvents';
import { registerStartupAction } from '../../core/ui/registry';
import { inferAssetType } from '../../shared/asset/assetRef';
import { LayoutStore } from '../../workspace';
import { requestNotes } from './drafts';

export function openAssetNotes(payload: { symbol?: unknown; content?: unknown } | undefined): void {
  const symbol = typeof payload?.symbol === 'string' ? payload.symbol.trim().toUpperCase() : '';
  if (!symbol) return;
  LayoutStore.getState().openAssetTab({ symbol, type: inferAssetType(symbol), name: symbol });
  requestNotes(symbol, typeof payload?.content === 'string' ? payload.content : null);
  requestAnimationFrame(() => sendAppEvent('veko:focus-asset-section', { symbol, section: 'notes' }));
}

registerStartupAction(18, () => onAppEvent('veko:open-asset-notes', openAssetNotes));
