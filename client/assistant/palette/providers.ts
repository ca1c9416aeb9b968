// The palette's sources, one small provider per kind of result. Adding a kind of result is adding
// a provider: a function from the typed text to items. `rankItems` merges them by id and score.
import type { AssetRef } from '../../shared/asset/assetRef';
import { instrumentScore, normaliseQuery, type InstrumentIndex } from './instrumentIndex';
import { byScore, paletteItems } from './language';
import type { PaletteItem } from './types';

type Translate = (key: string, params?: Record<string, string | number>) => string;

export interface Named {
  id: string;
  name: string;
  active?: boolean;
}

/** What the providers read; the host wires it to the stores, tests and the benchmark to fixtures. */
export interface ProviderEnv {
  t: Translate;
  instruments: InstrumentIndex;
  workspaces(): Named[];
  widgets(): Named[];
  panels(): Named[];
}

export interface PaletteProvider {
  id: string;
  items(text: string, env: ProviderEnv): PaletteItem[];
}

export const INSTRUMENT_LIMIT = 20;
export const ITEM_LIMIT = 60;

/** An item whose action knows the instrument's real kind and name (from the index). */
const KNOWN = Symbol('known-instrument');
/** An item whose name begins with the whole typed text. */
const STRONG = Symbol('name-match');
type Known = PaletteItem & { [KNOWN]?: true; [STRONG]?: true };
/** Shorter texts are more likely tickers than the start of a name. */
export const NAME_OVER_GUESS_MIN = 4;

const plain = (text: string): string | null => {
  const t = text.trim();
  return t && !t.startsWith('/') ? t : null;
};

function instrumentItem(ref: AssetRef, score: number, t: Translate, q: string): Known {
  const asset = { symbol: ref.symbol, name: ref.name || ref.symbol, type: ref.type };
  const item: Known = {
    kind: 'asset',
    id: `asset:${ref.symbol}:overview`,
    label: asset.name && asset.name !== asset.symbol ? `${asset.symbol} · ${asset.name}` : asset.symbol,
    hint: t('palette.hint.instrument', { type: ref.type }),
    score,
    run: (c) => c.openAsset(asset, 'overview'),
    [KNOWN]: true,
  };
  if (asset.name.toLowerCase().startsWith(q)) item[STRONG] = true;
  return item;
}

/** Matches among a short list of names, scaled into a band below the command language's hits. */
function named(list: Named[], q: string, scale: number, make: (n: Named, score: number) => PaletteItem, strong = true): PaletteItem[] {
  const out: PaletteItem[] = [];
  for (const n of list) {
    const name = n.name.toLowerCase();
    const raw = name === q ? 880 : instrumentScore(q, '\u0000', name);
    if (raw <= 0) continue;
    const item: Known = make(n, Math.round(raw * scale));
    if (strong && name.startsWith(q)) item[STRONG] = true;
    out.push(item);
  }
  return out;
}

export const commandProvider: PaletteProvider = {
  id: 'commands',
  items: (text) => paletteItems(text),
};

export const instrumentProvider: PaletteProvider = {
  id: 'instruments',
  items(text, env) {
    const q = plain(text);
    if (!q) return [];
    const nq = normaliseQuery(q);
    return env.instruments.search(q, INSTRUMENT_LIMIT).map((m) => instrumentItem(m.ref, m.score, env.t, nq));
  },
};

export const workspaceProvider: PaletteProvider = {
  id: 'workspaces',
  items(text, env) {
    const trimmed = text.trim();
    // "/ws name" also lists the workspaces the name could mean.
    const ws = /^\/ws\s+(.+)$/i.exec(trimmed);
    const q = ws ? ws[1] : plain(text);
    if (!q || q === '+') return [];
    return named(env.workspaces(), normaliseQuery(q), 0.95, (w, score) => ({
      kind: 'workspace',
      id: `workspace:${w.id}`,
      label: w.name,
      hint: env.t(w.active ? 'palette.hint.activeWorkspace' : 'palette.hint.workspace'),
      score,
      run: (c) => c.switchWorkspaceByName(w.name),
    }));
  },
};

export const widgetProvider: PaletteProvider = {
  id: 'widgets',
  items(text, env) {
    const q = plain(text);
    if (!q) return [];
    return named(env.widgets(), normaliseQuery(q), 0.8, (w, score) => ({
      kind: 'widget',
      id: `widget:${w.id}`,
      label: w.name,
      hint: env.t('palette.hint.widget'),
      score,
      run: (c) => c.showWidget(w.id),
    }));
  },
};

export const panelProvider: PaletteProvider = {
  id: 'panels',
  items(text, env) {
    const q = plain(text);
    if (!q) return [];
    return named(env.panels(), normaliseQuery(q), 0.9, (p, score) => ({
      kind: 'panel',
      id: `panel:${p.id}`,
      label: p.name,
      hint: env.t('palette.hint.panel'),
      score,
      run: (c) => c.activatePanel(p.id),
      // An asset tab's title is its symbol: the typed symbol's own row stays first.
    }), false);
  },
};

export const DEFAULT_PROVIDERS: readonly PaletteProvider[] = [
  commandProvider,
  instrumentProvider,
  workspaceProvider,
  widgetProvider,
  panelProvider,
];

/**
 * Every provider's items for a text, one per id (the higher score keeps its label; an asset
 * row the index knows opens with its real kind and name), best first. A typed word that is no
 * instrument the index knows ("apple", "macro desk") goes below a name that begins with the
 * text, so Enter opens what the user named rather than a guessed ticker.
 */
export function rankItems(text: string, env: ProviderEnv, providers: readonly PaletteProvider[] = DEFAULT_PROVIDERS): PaletteItem[] {
  const merged = new Map<string, Known>();
  for (const p of providers) {
    for (const item of p.items(text, env) as Known[]) {
      const prev = merged.get(item.id);
      if (!prev) {
        merged.set(item.id, item);
        continue;
      }
      const [win, lose] = item.score > prev.score ? [item, prev] : [prev, item];
      merged.set(item.id, lose[KNOWN] && !win[KNOWN] ? { ...win, run: lose.run, [KNOWN]: true } : win);
    }
  }
  const items = [...merged.values()];
  if (normaliseQuery(text).length >= NAME_OVER_GUESS_MIN) {
    let strongest = 0;
    for (const i of items) if (i[STRONG]) strongest = Math.max(strongest, i.score);
    if (strongest > 0) {
      for (let k = 0; k < items.length; k++) {
        const i = items[k];
        if (i.kind !== 'asset' || i[KNOWN] || i.score < 1000) continue;
        const symbol = i.id.slice('asset:'.length, i.id.lastIndexOf(':'));
        if (!env.instruments.get(symbol)) items[k] = { ...i, score: strongest - 1 };
      }
    }
  }
  return items.sort(byScore).slice(0, ITEM_LIMIT);
}
