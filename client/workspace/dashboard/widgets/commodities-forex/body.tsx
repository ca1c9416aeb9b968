// "commodities-forex": a chip per commodity and per currency pair, with the data's as-of stamp.
import { useStore } from 'zustand';
import { useShallow } from 'zustand/react/shallow';
import { formatCurrency } from '../../../../shared/format/format';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import { AsOfStamp } from '../../data/AsOfStamp';
import { DashboardStore } from '../../data/dashboardStore';
import { forexChangePct } from '../../data/derive';
import { isMarketClosed } from '../../data/time';
import type { ForexQuote } from '../../data/types';
import { ChangePill, openAsset, signOf, signedPercent } from '../../top/parts';

/** "EURUSD" → "EUR/USD"; anything else as it is. */
export function pairLabel(pair: string): string {
  return /^[A-Za-z]{6}$/.test(pair) ? `${pair.slice(0, 3)}/${pair.slice(3)}` : pair;
}

export function forexDecimals(pair: string, q: ForexQuote | undefined): number {
  const quote = q?.quote_currency || pair.replace('/', '').slice(3);
  return quote.toUpperCase() === 'JPY' ? 2 : 4;
}

const fixed = (v: number | undefined, decimals: number): string =>
  typeof v === 'number' && Number.isFinite(v) ? v.toFixed(decimals) : '--';

export default function CommoditiesForexWidget(_: { widgetId: string }) {
  const t = useTranslate();
  const { commodities, forex, marketStatus, lastUpdated } = useStore(
    DashboardStore,
    useShallow((s) => ({
      commodities: s.data?.commodities,
      forex: s.data?.forex,
      marketStatus: s.data?.marketStatus,
      lastUpdated: s.lastUpdated,
    })),
  );
  const pairs = Object.entries(forex ?? {});
  if (!commodities?.length && pairs.length === 0) return null;

  return (
    <div className="vm-widget">
      {!!commodities?.length && (
        <section className="vm-section">
          <h3 className="vm-section-title">{t('widgets.commodities-forex.commodities')}</h3>
          <div className="vm-chips">
            {commodities.map((c, i) => {
              const symbol = c.symbol || c.name || '';
              const name = c.name || symbol;
              return (
                <button key={`${symbol}#${i}`} type="button" className="vm-tile" onClick={() => openAsset(symbol, name, 'COMMODITY')}>
                  <span className="vm-tile-head">
                    <span className="vm-ellipsis">{name}</span>
                    <ChangePill value={c.changePercent} />
                  </span>
                  <span className="vm-tile-price">{c.price ? formatCurrency(c.price, c.currency || 'USD') : '--'}</span>
                </button>
              );
            })}
          </div>
        </section>
      )}
      {pairs.length > 0 && (
        <section className="vm-section">
          <h3 className="vm-section-title">{t('widgets.commodities-forex.forex')}</h3>
          <div className="vm-chips">
            {pairs.map(([pair, q]) => {
              const d = forexDecimals(pair, q);
              const pct = forexChangePct(q);
              const label = pairLabel(pair);
              return (
                <button key={pair} type="button" className="vm-tile" onClick={() => openAsset(pair, label, 'FOREX')}>
                  <span className="vm-tile-head">
                    <span>{label}</span>
                    <span className={`vm-${signOf(pct)}`}>{pct === null ? '—' : signedPercent(pct)}</span>
                  </span>
                  <span className="vm-tile-price">{fixed(q?.mid, d)}</span>
                  <span className="vm-tile-line">{q?.bid === undefined || q?.bid === null ? '--' : `${fixed(q.bid, d)}/${fixed(q.ask, d)}`}</span>
                </button>
              );
            })}
          </div>
        </section>
      )}
      <div className="vm-foot">
        <AsOfStamp time={lastUpdated} marketClosed={isMarketClosed(marketStatus)} />
      </div>
    </div>
  );
}
