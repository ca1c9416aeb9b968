// The palette as the program runs it (loaded on first opening): its actions, the stores its
// providers read, and the backend's asset search feeding the instrument index.
import { useState } from 'react';
import { api } from '../../core/api';
import { registerTexts } from '../../core/i18n';
import { flags, shortcutModifier } from '../../core/platform';
import { AssetStore } from '../../watchlists';
import type { AssetRef } from '../../shared/asset/assetRef';
import { normalizeAssetType, inferAssetType } from '../../shared/asset/assetRef';
import { WIDGET_REGISTRY } from '../../workspace';
import { LayoutStore } from '../../workspace';
import { WorkspaceStore } from '../../workspace';
import { createPaletteContext } from './context';
import { InstrumentIndex, normaliseQuery } from './instrumentIndex';
import { PaletteView, type PaletteDeps } from './PaletteView';
import { CommandPaletteStore } from './store';
import { paletteTexts } from './texts';

registerTexts('palette', paletteTexts);

export const SEARCH_DELAY_MS = 150;
const SEARCH_LIMIT = 50;
const SEARCHED_KEEP = 500;

const instruments = new InstrumentIndex();
const searched = new Set<string>();
let searchTimer: ReturnType<typeof setTimeout> | null = null;

/** Everything the program already holds about assets: watchlists, recents, movers, search. */
function seedFromAssetStore(): void {
  const s = AssetStore.getState();
  const refs: AssetRef[] = [...s.recentlyViewed, ...s.searchResults];
  for (const g of s.watchlists) refs.push(...g.symbols);
  for (const c of Object.values(s.categories)) refs.push(...c.items);
  instruments.add(refs);
}

function toRef(r: Record<string, unknown>): AssetRef | null {
  if (!r || typeof r.symbol !== 'string' || !r.symbol) return null;
  const name = typeof r.name === 'string' && r.name ? r.name : r.symbol;
  return { symbol: r.symbol, name, type: normalizeAssetType(r.type) ?? inferAssetType(r.symbol) };
}

async function searchNow(q: string): Promise<void> {
  try {
    const answer = await api.get<{ results?: unknown }>(`/assets/search?q=${encodeURIComponent(q)}&limit=${SEARCH_LIMIT}`);
    const list = Array.isArray(answer?.results) ? (answer.results as Array<Record<string, unknown>>) : [];
    instruments.add(list.map(toRef).filter((r): r is AssetRef => r !== null));
  } catch {
    // The local index still answers; a later keystroke asks again.
    searched.delete(q);
  }
}

/** One request per distinct text, after the typing pauses. */
function remoteSearch(text: string): void {
  const q = normaliseQuery(text);
  if (!q || searched.has(q)) return;
  if (searchTimer) clearTimeout(searchTimer);
  searchTimer = setTimeout(() => {
    searchTimer = null;
    if (searched.size >= SEARCHED_KEEP) searched.clear();
    searched.add(q);
    void searchNow(q);
  }, SEARCH_DELAY_MS);
}

const widgets = WIDGET_REGISTRY.map((w) => ({ id: w.id, name: w.title }));

const deps: PaletteDeps = {
  store: CommandPaletteStore,
  ctx: createPaletteContext(),
  env: {
    instruments,
    workspaces: () => {
      const { workspaces, activeWorkspaceId } = WorkspaceStore.getState();
      return workspaces.map((w) => ({ id: w.id, name: w.name, active: w.id === activeWorkspaceId }));
    },
    widgets: () => widgets,
    panels: () => {
      const docking = LayoutStore.getState().docking;
      if (!docking) return [];
      const active = docking.activeTabId();
      return docking.tabs().map((t) => ({ id: t.id, name: t.title, active: t.id === active }));
    },
  },
  remoteSearch,
  modifier: shortcutModifier(flags).symbol,
};

export default function PaletteHost() {
  // Once per opening, before the view subscribes to the index.
  useState(seedFromAssetStore);
  return <PaletteView deps={deps} />;
}
