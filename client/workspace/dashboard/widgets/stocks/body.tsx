// "Top Stocks": the US list of the dashboard data and the international lists by region.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { formatCurrency } from '../../../../shared/format/format';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { DashboardStore } from '../../data/dashboardStore';
import { snapshotQuote } from '../../data/derive';
import { INTL_STOCKS } from '../../data/requests';
import { INTL_REGIONS, type IntlRegion, type StockSnapshot } from '../../data/types';
import { openAsset, type Translate } from '../../top/parts';

export type StocksTab = 'ALL' | 'US' | IntlRegion;
const TABS: readonly StocksTab[] = ['ALL', 'US', ...INTL_REGIONS];
const ALL_PLACEHOLDERS = 12;

export interface StockTile {
  symbol: string;
  name?: string;
  exchange?: string;
  currency: string;
  price: number;
  changePct: number;
}

function usTiles(map: Record<string, StockSnapshot> | undefined): StockTile[] {
  return Object.entries(map ?? {}).map(([symbol, s]) => {
    const q = snapshotQuote(s);
    return { symbol, currency: s.currency || 'USD', price: q.price, changePct: q.changePct };
  });
}

/** A region's snapshots in the order of its list, with the list's names and exchanges. */
function regionTiles(region: IntlRegion, map: Record<string, StockSnapshot> | undefined): StockTile[] {
  const out: StockTile[] = [];
  for (const stock of INTL_STOCKS[region]) {
    const s = map?.[stock.symbol];
    if (!s) continue;
    const q = snapshotQuote(s);
    out.push({ symbol: stock.symbol, name: stock.name, exchange: stock.exchange, currency: s.currency || 'USD', price: q.price, changePct: q.changePct });
  }
  return out;
}

function Tile({ tile }: { tile: StockTile }) {
  const up = tile.changePct >= 0;
  return (
    <button type="button" className="vm-tile" onClick={() => openAsset(tile.symbol, tile.name || tile.symbol, 'STOCK')}>
      <span className="vm-tile-head">
        <span className="vm-ellipsis">{tile.symbol}</span>
        <span className={`vm-badge ${up ? 'vm-badge-up' : 'vm-badge-down'}`}>
          {up ? '+' : '-'}
          {Math.abs(tile.changePct).toFixed(2)}%
        </span>
      </span>
      {tile.exchange !== undefined && (
        <span className="vm-tile-line vm-ellipsis">
          <span className="vm-exchange">{tile.exchange}</span>
          <span className="vm-ellipsis">{tile.name}</span>
        </span>
      )}
      <span className="vm-tile-price">{tile.price === 0 ? '--' : formatCurrency(tile.price, tile.currency)}</span>
    </button>
  );
}

function Placeholders({ count }: { count: number }) {
  return (
    <>
      {Array.from({ length: count }, (_, i) => (
        <div key={i} className="vm-tile vm-skeleton" aria-hidden="true" />
      ))}
    </>
  );
}

function TabPanel({ tab, t }: { tab: StocksTab; t: Translate }) {
  const { us, intl, loading, fetchedAt } = useStore(
    DashboardStore,
    useShallow((s) => ({ us: s.data?.tickerStocks, intl: s.intlStocks, loading: s.intlLoading, fetchedAt: s.intlFetchedAt })),
  );

  let tiles: StockTile[];
  let placeholders = 0;
  let empty: string | null = null;
  if (tab === 'US') {
    tiles = usTiles(us);
  } else if (tab === 'ALL') {
    tiles = [...usTiles(us), ...INTL_REGIONS.flatMap((r) => regionTiles(r, intl[r]))];
    if (tiles.length === 0 && INTL_REGIONS.some((r) => loading[r])) placeholders = ALL_PLACEHOLDERS;
  } else {
    tiles = regionTiles(tab, intl[tab]);
    if (tiles.length === 0) {
      if (loading[tab] || fetchedAt[tab] === null) placeholders = INTL_STOCKS[tab].length;
      else empty = t('widgets.stocks.noData', { region: t(`widgets.stocks.${tab}`) });
    }
  }

  if (empty) return <p className="vm-muted">{empty}</p>;
  return (
    <div className="vm-grid">
      {tiles.map((tile) => (
        <Tile key={tile.symbol} tile={tile} />
      ))}
      <Placeholders count={placeholders} />
    </div>
  );
}

function refresh(tab: StocksTab): void {
  const { fetchIntlStocks } = DashboardStore.getState();
  if (tab === 'ALL') for (const r of INTL_REGIONS) void fetchIntlStocks(r);
  else if (tab !== 'US') void fetchIntlStocks(tab);
}

export default function StocksWidget({ widgetId }: { widgetId: string }) {
  const t = useTranslate();
  const [tab, setTab] = useState<StocksTab>('ALL');
  const loading = useStore(DashboardStore, (s) => s.intlLoading);
  const tabRefs = useRef<Array<HTMLButtonElement | null>>([]);

  useEffect(() => refresh('ALL'), []);

  const choose = (next: StocksTab) => {
    setTab(next);
    refresh(next);
  };
  const onKey = (e: KeyboardEvent) => {
    const step = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
    if (!step) return;
    e.preventDefault();
    const i = (TABS.indexOf(tab) + step + TABS.length) % TABS.length;
    choose(TABS[i]);
    tabRefs.current[i]?.focus();
  };
  const busy = (x: StocksTab) => (x === 'ALL' ? INTL_REGIONS.some((r) => loading[r]) : x !== 'US' && loading[x]);
  const panelId = `${widgetId}-stocks-panel`;

  return (
    <div className="vm-widget">
      <div className="vm-tabs" role="tablist" aria-label={t('widgets.stocks.tabs')} onKeyDown={onKey}>
        {TABS.map((x, i) => (
          <button
            key={x}
            ref={(el) => void (tabRefs.current[i] = el)}
            type="button"
            role="tab"
            id={`${widgetId}-stocks-${x}`}
            className="vm-tab"
            aria-selected={tab === x}
            aria-controls={panelId}
            tabIndex={tab === x ? 0 : -1}
            onClick={() => choose(x)}
          >
            {t(x === 'ALL' ? 'widgets.stocks.all' : `widgets.stocks.${x}`)}
            {busy(x) && <span className="vm-tab-spinner" aria-hidden="true" />}
          </button>
        ))}
      </div>
      <div role="tabpanel" id={panelId} aria-labelledby={`${widgetId}-stocks-${tab}`} aria-busy={busy(tab) || undefined}>
        <TabPanel tab={tab} t={t} />
      </div>
    </div>
  );
}
