// Draws section views in jsdom the way the asset panel does, for the section families' view tests.
// Call `sectionHost()` at the top of a test file: each test gets a fresh root in English, and
// everything is unmounted and the language reset afterwards.
import { act, type ComponentType } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach } from 'vitest';
import { setLanguageOverride } from '../../core/i18n';
import type { AnySectionDef, PanelState, SectionViewProps, SourceId, TabAsset } from '../asset/types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

/** A loaded panel of `asset` holding `sources` as the data service stored them. */
export const panelState = (
  asset: TabAsset,
  sources: Partial<Record<SourceId, unknown>>,
  patch: Partial<PanelState> = {},
  price = 1.25,
): PanelState => ({
  asset,
  quote: { symbol: asset.symbol, price, change: 0, changePercent: 0, volume: 0, timestamp: 0 },
  bars: [],
  sources,
  loading: {},
  unavailable: {},
  error: null,
  loadedAt: 1,
  ...patch,
});

export function sectionHost() {
  let el: HTMLDivElement;
  let root: Root;
  beforeEach(() => {
    setLanguageOverride('en');
    el = document.createElement('div');
    document.body.append(el);
    root = createRoot(el);
  });
  afterEach(async () => {
    await act(async () => root.unmount());
    el.remove();
    setLanguageOverride('auto');
  });

  return {
    get el() {
      return el;
    },
    /** Draws the catalogue entry `id` of `defs` for panel state `s`. */
    async draw(defs: readonly AnySectionDef[], id: string, s: PanelState, retry: (src: SourceId) => void = () => {}) {
      const def = defs.find((d) => d.id === id);
      if (!def) throw new Error(`no section ${id}`);
      const View = def.view as ComponentType<SectionViewProps<unknown>>;
      await act(async () => root.render(<View data={def.select(s)} asset={s.asset} retry={retry} width={800} />));
    },
    /** The trimmed text of every element matching `selector`. */
    texts: (selector: string) => [...el.querySelectorAll(selector)].map((e) => e.textContent?.trim()),
    /** Clicks the button showing or labelled `name`. */
    async press(name: string) {
      const b = [...el.querySelectorAll('button')].find((x) => x.textContent === name || x.getAttribute('aria-label') === name);
      if (!b) throw new Error(`no button ${name}`);
      await act(async () => b.click());
    },
  };
}
