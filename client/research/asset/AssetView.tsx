// The research tab of one instrument: header, chart, context strip, the catalogue's sections,
// notes and news. Loaded lazily with every section it shows.
import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { onAppEvent } from '../../core/events/appEvents';
import { registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import { ErrorBoundary } from '../../core/ui/ErrorBoundary';
import { LayoutStore } from '../../workspace';
import { assetTabId, parseAssetTabId, tabAssetOf } from '../../shared/tabs/tabKinds';
import type { TabViewProps } from '../../workspace';
import { AssetChart } from '../chart/AssetChart';
import { NotesSection } from '../notes/NotesSection';
import { shownSections, type ShownSection } from './catalogue';
import { ContextStrip } from './ContextStrip';
import { clearPendingFocus, takePendingFocus } from './focus';
import { Header } from './Header';
import { createPanelStore, type PanelStore } from './panelStore';
import { assetPanelTexts } from './texts';
import { anchorId, type AnySectionDef, type PanelState, type SourceId, type TabAsset } from './types';
import { sameData } from './sameData';
import './panel.css';

registerTexts('assetPanel', assetPanelTexts);

export const WIDE_PX = 900;
export const OPEN_SCROLL_DELAY_MS = 350;

/** Chart box height: 40 % of the window, between 320 and 420 pixels. */
export function chartHeight(windowHeight: number): number {
  return Math.max(320, Math.min(420, Math.round(windowHeight * 0.4)));
}

function scrollToSection(symbol: string, section: string, smooth: boolean): void {
  const el = document.getElementById(anchorId(symbol, section));
  el?.scrollIntoView({ behavior: smooth ? 'smooth' : 'auto', block: 'start' });
}

function rememberSection(tabId: string, section: string): void {
  LayoutStore.getState().setTabParams?.(tabId, { section });
}

export default function AssetView({ tabId, params }: TabViewProps) {
  const fromId = parseAssetTabId(tabId);
  const asset: TabAsset | null = tabAssetOf(params) ?? (fromId ? { ...fromId, name: fromId.symbol } : null);
  if (!asset) return null;
  const section = typeof params.section === 'string' ? params.section : null;
  return <AssetPanel key={assetTabId(asset)} asset={asset} tabId={tabId} openSection={section} />;
}

function AssetPanel({ asset, tabId, openSection }: { asset: TabAsset; tabId: string; openSection: string | null }) {
  const [store, setStore] = useState<PanelStore | null>(null);
  useEffect(() => {
    const s = createPanelStore(asset);
    setStore(s);
    return () => s.getState().close();
    // The key on AssetPanel gives each asset its own component; the asset object may be rebuilt.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);
  useLiveness(store, tabId);
  useSectionFocus(asset.symbol, tabId, openSection);
  return store ? <PanelBody store={store} /> : <div className="vap-panel" aria-busy="true" />;
}

/** Tells the store whether its tab is the active one and the window visible. */
function useLiveness(store: PanelStore | null, tabId: string): void {
  useEffect(() => {
    if (!store) return;
    let unsubDock: (() => void) | null = null;
    const update = () => {
      const docking = LayoutStore.getState().docking;
      const active = docking ? docking.activeTabId() === tabId : true;
      store.getState().setLive(active && document.visibilityState !== 'hidden');
    };
    const attach = () => {
      unsubDock?.();
      unsubDock = LayoutStore.getState().docking?.onChange(update) ?? null;
      update();
    };
    attach();
    const unsubLayout = LayoutStore.subscribe((s, prev) => {
      if (s.docking !== prev.docking) attach();
    });
    const onFocus = () => {
      update();
      store.getState().focused();
    };
    document.addEventListener('visibilitychange', update);
    window.addEventListener('focus', onFocus);
    return () => {
      unsubDock?.();
      unsubLayout();
      document.removeEventListener('visibilitychange', update);
      window.removeEventListener('focus', onFocus);
      store.getState().setLive(false);
    };
  }, [store, tabId]);
}

function useSectionFocus(symbol: string, tabId: string, openSection: string | null): void {
  useEffect(() => {
    const pending = takePendingFocus(symbol);
    const first = pending ?? openSection;
    let timer: ReturnType<typeof setTimeout> | null = null;
    if (first) {
      if (pending) rememberSection(tabId, pending);
      timer = setTimeout(() => scrollToSection(symbol, first, false), OPEN_SCROLL_DELAY_MS);
    }
    let frame = 0;
    const off = onAppEvent('veko:focus-asset-section', (p) => {
      if (!p || typeof p.section !== 'string') return;
      if (p.symbol && p.symbol.toUpperCase() !== symbol.toUpperCase()) return;
      clearPendingFocus();
      cancelAnimationFrame(frame);
      frame = requestAnimationFrame(() => scrollToSection(symbol, p.section, true));
      rememberSection(tabId, p.section);
    });
    return () => {
      off();
      if (timer) clearTimeout(timer);
      cancelAnimationFrame(frame);
    };
    // Only the section the tab opened with scrolls without animation.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [symbol, tabId]);
}

function useWidth(): [React.RefObject<HTMLDivElement | null>, number] {
  const ref = useRef<HTMLDivElement>(null);
  const [width, setWidth] = useState(0);
  useLayoutEffect(() => {
    const el = ref.current;
    if (!el) return;
    setWidth(el.clientWidth);
    if (typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => setWidth(el.clientWidth));
    ro.observe(el);
    return () => ro.disconnect();
  }, []);
  return [ref, width];
}

function useWindowHeight(): number {
  const [h, setH] = useState(() => (typeof window === 'undefined' ? 800 : window.innerHeight));
  useEffect(() => {
    const on = () => setH(window.innerHeight);
    window.addEventListener('resize', on);
    return () => window.removeEventListener('resize', on);
  }, []);
  return h;
}

function companyExchange(state: PanelState): string | undefined {
  const f = state.sources.fundamentals as { company?: { exchange?: unknown } } | undefined;
  const ex = f?.company?.exchange;
  return typeof ex === 'string' && ex ? ex : undefined;
}

interface SlotProps {
  def: AnySectionDef;
  data: unknown;
  asset: TabAsset;
  retry(source: SourceId): void;
  width: number;
}

// Selectors rebuild their data on every panel update; a section re-renders only when what it
// shows changed, so one answer arriving does not redraw every other section.
const SectionSlot = memo(
  function SectionSlot({ def, data, asset, retry, width }: SlotProps) {
    const View = def.view;
    return (
      <div id={def.anchor ? anchorId(asset.symbol, def.anchor) : undefined} className="vap-anchor" data-section={def.id}>
        <ErrorBoundary scope={`section:${def.id}`}>
          <View data={data} asset={asset} retry={retry} width={width} />
        </ErrorBoundary>
      </div>
    );
  },
  (a, b) => a.def === b.def && a.asset === b.asset && a.retry === b.retry && a.width === b.width && sameData(a.data, b.data),
);

function PanelBody({ store }: { store: PanelStore }) {
  const t = useTranslate();
  const state = useStore(store);
  const [scrollRef, width] = useWidth();
  const windowHeight = useWindowHeight();
  const { asset } = state;
  const retry = useCallback((source: SourceId) => store.getState().retry(source), [store]);

  if (state.error && !state.quote && state.bars.length === 0) {
    return (
      <div className="vap-panel vap-error-only" ref={scrollRef} data-symbol={asset.symbol}>
        <p role="alert">{state.error}</p>
      </div>
    );
  }

  const cols = shownSections(state);
  const wide = width > WIDE_PX;
  const two = wide && asset.type === 'STOCK';
  const draw = (list: ShownSection[]) =>
    list.map(({ def, data }) => <SectionSlot key={def.id} def={def} data={data} asset={asset} retry={retry} width={width} />);

  return (
    <div className="vap-panel" ref={scrollRef} aria-label={t('assetPanel.label', { symbol: asset.symbol })} role="region" data-symbol={asset.symbol}>
      <Header state={state} now={Date.now()} />
      <div id={anchorId(asset.symbol, 'chart')} className="vap-chart-box vap-anchor" style={{ height: chartHeight(windowHeight) }} data-section="chart">
        <AssetChart asset={asset} bars={state.bars} exchange={companyExchange(state)} />
      </div>
      <ContextStrip state={state} />
      {two ? (
        <div className="vap-columns">
          <div className="vap-column">{draw(cols.market)}</div>
          <div className="vap-column">{draw(cols.company)}</div>
        </div>
      ) : (
        <div className="vap-column">
          {draw(cols.market)}
          {draw(cols.company)}
        </div>
      )}
      {cols['crypto-book'].length > 0 && <div className={`vap-book${wide ? ' vap-book-wide' : ''}`}>{draw(cols['crypto-book'])}</div>}
      <div id={anchorId(asset.symbol, 'notes')} className="vap-anchor" data-section="notes">
        <NotesSection asset={asset} />
      </div>
      <div className="vap-column">{draw(cols.foot)}</div>
    </div>
  );
}
