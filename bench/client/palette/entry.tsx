// In-page part of the palette benchmark: the palette view over an instrument universe plus the
// commands, against a naive filter (every candidate lower-cased and tested on every keystroke,
// every match sorted and drawn), one scripted typing session each.
import { flushSync } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import { createStore } from 'zustand/vanilla';
import { useStore } from 'zustand';
import { registerTexts } from '../../../client/core/i18n';
import { ANALYST_COMMANDS } from '../../../client/assistant/commands';
import { InstrumentIndex } from '../../../client/assistant/palette/instrumentIndex';
import { GLOBAL_JUMPS } from '../../../client/assistant/palette/language';
import { PaletteView, type PaletteDeps } from '../../../client/assistant/palette/PaletteView';
import { rankItems, type ProviderEnv } from '../../../client/assistant/palette/providers';
import { createCommandPaletteStore } from '../../../client/assistant/palette/store';
import { paletteTexts } from '../../../client/assistant/palette/texts';
import type { PaletteContext } from '../../../client/assistant/palette/types';
import { WIDGET_REGISTRY } from '../../../client/workspace/dashboard/grid/registry';
import type { AssetRef } from '../../../client/watchlists/assetRef';

registerTexts('palette', paletteTexts);

type Universe = AssetRef[];
const layout = () => document.body.getBoundingClientRect().height;
const noopCtx = new Proxy({} as PaletteContext, { get: () => () => undefined });
const widgets = WIDGET_REGISTRY.map((w) => ({ id: w.id, name: w.title }));
const workspaces = ['Macro desk', 'Crypto', 'Earnings week', 'Today'].map((name, i) => ({ id: `ws-${i}`, name }));

function env(universe: Universe): Omit<ProviderEnv, 't'> {
  const instruments = new InstrumentIndex();
  instruments.add(universe);
  return { instruments, workspaces: () => workspaces, widgets: () => widgets, panels: () => [] };
}

// ---- the naive filter ----
interface Row {
  label: string;
  hint: string;
}
const COMMAND_ROWS: Row[] = [
  ...GLOBAL_JUMPS.map((j) => ({ label: j.label, hint: j.hint })),
  ...ANALYST_COMMANDS.map((c) => ({ label: c.label, hint: c.hint })),
  ...widgets.map((w) => ({ label: w.name, hint: 'widget' })),
];
const escape = (s: string) => s.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function naiveFilter(universe: Universe, text: string): Row[] {
  const q = text.trim().toLowerCase();
  const all: Row[] = [...COMMAND_ROWS, ...universe.map((u) => ({ label: `${u.symbol} · ${u.name}`, hint: u.type }))];
  if (!q) return all;
  const fuzzy = new RegExp(q.split('').map(escape).join('.*'));
  return all
    .map((r) => {
      const l = r.label.toLowerCase();
      const at = l.indexOf(q);
      return { r, s: at >= 0 ? 1000 - at : fuzzy.test(l) ? 1 : 0 };
    })
    .filter((x) => x.s > 0)
    .sort((a, b) => b.s - a.s)
    .map((x) => x.r);
}

const NaiveStore = createStore<{ query: string; universe: Universe }>()(() => ({ query: '', universe: [] }));
function NaiveView() {
  const query = useStore(NaiveStore, (s) => s.query);
  const universe = useStore(NaiveStore, (s) => s.universe);
  const rows = naiveFilter(universe, query);
  return (
    <div className="vp-backdrop">
      <div className="vp-dialog" role="dialog" aria-label="Naive">
        <input className="vp-input" value={query} readOnly />
        <div className="vp-list" role="listbox" aria-label="Results">
          {rows.map((r, i) => (
            <div key={i} role="option" aria-selected={i === 0} className="vp-row">
              <span className="vp-kind">cmd</span>
              <span className="vp-label">{r.label}</span>
              <span className="vp-hint">{r.hint}</span>
            </div>
          ))}
        </div>
      </div>
    </div>
  );
}

/** Each keystroke's time (ms) from the text change to the laid-out list, and the rows drawn at the end. */
function run(kind: 'palette' | 'naive', universe: Universe, phrases: string[]): { keys: number[]; texts: string[]; rank: number[]; rows: number } {
  const host = document.createElement('div');
  document.body.appendChild(host);
  let root: Root | null = null;
  const store = createCommandPaletteStore({ load: () => [], save: () => undefined, now: () => 0 });
  const e = env(universe);
  const deps: PaletteDeps = { store, ctx: noopCtx, env: e, modifier: 'Ctrl', track: () => undefined };
  NaiveStore.setState({ query: '', universe });
  store.getState().openPalette();
  flushSync(() => {
    root = createRoot(host);
    root.render(kind === 'palette' ? <PaletteView deps={deps} /> : <NaiveView />);
  });
  layout();
  const set = (text: string) => (kind === 'palette' ? store.getState().setQuery(text) : NaiveStore.setState({ query: text }));
  const keys: number[] = [];
  const texts: string[] = [];
  let rows = 0;
  for (const phrase of phrases) {
    for (let i = 1; i <= phrase.length; i++) {
      const k0 = performance.now();
      flushSync(() => set(phrase.slice(0, i)));
      layout();
      keys.push(performance.now() - k0);
      texts.push(phrase.slice(0, i));
    }
    rows = Math.max(rows, host.querySelectorAll('[role="option"]').length);
    flushSync(() => set(''));
  }
  flushSync(() => root!.unmount());
  host.remove();

  // The ranking alone, without drawing: a fresh index against the naive filter.
  const rankEnv: ProviderEnv = { ...env(universe), t: (k) => k };
  const rank: number[] = [];
  for (const phrase of phrases) {
    for (let i = 1; i <= phrase.length; i++) {
      const k0 = performance.now();
      if (kind === 'palette') rankItems(phrase.slice(0, i), rankEnv);
      else naiveFilter(universe, phrase.slice(0, i));
      rank.push(performance.now() - k0);
    }
  }
  return { keys, texts, rank, rows };
}

(window as unknown as { benchRun: typeof run }).benchRun = run;
