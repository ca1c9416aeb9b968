// The panel header: identity, price block with the stale badge, the analysis, pin and watchlist
// buttons, and the 52-week range bar beneath.
import { AlertTriangle } from 'lucide-react';
import { useMemo } from 'react';
import { useStore } from 'zustand';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { MarketConfigStore } from '../../shared/market/marketConfig';
import { regionalStockNameIn } from '../../shared/market/marketConfig';
import { AnalysisMenuButton } from '../analysis/AnalysisMenuButton';
import { staleAge } from './cadence';
import { compactVolume, formatChange, formatPercent, formatPrice, quoteClock, rangePosition } from './format';
import { PinButton, WatchlistButton } from './HeaderButtons';
import type { PanelState, Quote, TabAsset } from './types';

/** "SAN.MC" style listing: a dot suffix of two or more characters. */
export function listingParts(symbol: string): { base: string; suffix: string } | null {
  const dot = symbol.lastIndexOf('.');
  if (dot < 1) return null;
  const suffix = symbol.slice(dot + 1);
  return suffix.length >= 2 ? { base: symbol.slice(0, dot), suffix: suffix.toUpperCase() } : null;
}

/** The header name of an international listing. */
export function listingName(asset: TabAsset, regionalName: (symbol: string) => string | null): string {
  const parts = listingParts(asset.symbol);
  const base = parts?.base ?? asset.symbol;
  const own = asset.name && asset.name !== asset.symbol ? asset.name : '';
  if (own) return own;
  if (/^\d/.test(base)) return regionalName(asset.symbol) ?? base;
  return base;
}

export function Identity({ asset, quote }: { asset: TabAsset; quote: Quote | null }) {
  const t = useTranslate();
  const config = useStore(MarketConfigStore, (s) => s.config);
  const parts = listingParts(asset.symbol);
  const kind = <span className="vap-kind">{t(`assetPanel.kind.${asset.type}`)}</span>;
  if (parts) {
    const name = listingName(asset, (s) => regionalStockNameIn(config, s));
    const currency = quote?.currency || asset.currency || 'USD';
    const line = [t('assetPanel.equity', { base: parts.base, suffix: parts.suffix }), asset.exchange, currency].filter(Boolean).join(' · ');
    return (
      <div className="vap-identity">
        <h2 className="vap-name-row">
          <span className="vap-symbol">{name.toUpperCase()}</span>
          {kind}
        </h2>
        <span className="vap-sub">{line}</span>
      </div>
    );
  }
  const name = asset.name && asset.name !== asset.symbol ? asset.name : '';
  return (
    <div className="vap-identity">
      <h2 className="vap-name-row">
        <span className="vap-symbol">{asset.symbol}</span>
        {name && <span className="vap-name">{name}</span>}
        {asset.exchange && <span className="vap-exchange">{asset.exchange}</span>}
        {kind}
      </h2>
    </div>
  );
}

export function PriceBlock({ state, now }: { state: PanelState; now: number }) {
  const t = useTranslate();
  const lang = useLanguage();
  const { quote, asset } = state;
  if (!quote && !state.error && (state.loading.quote || state.loadedAt === 0)) {
    return (
      <div className="vap-price-block" role="status">
        {t('assetPanel.loading')}
      </div>
    );
  }
  if (!quote || !(quote.price > 0)) return <div className="vap-price-block">{t('assetPanel.noPrice')}</div>;
  const tone = quote.change > 0 || (quote.change === 0 && quote.changePercent > 0) ? 'vap-up' : quote.change < 0 || quote.changePercent < 0 ? 'vap-down' : '';
  const stale = staleAge(asset.type, quote.timestamp, now);
  return (
    <div className="vap-price-block">
      <span className="vap-price" data-testid="asset-price">
        {formatPrice(asset.type, quote.price, quote.currency, lang)}
      </span>
      {(quote.change !== 0 || quote.changePercent !== 0) && (
        <span className={`vap-change ${tone}`}>
          {formatChange(asset.type, quote.change, quote.price, lang)} ({formatPercent(quote.changePercent, lang)})
        </span>
      )}
      <span className="vap-meta">
        {quote.volume > 0 && <span>{t('assetPanel.volume', { volume: compactVolume(quote.volume, lang) })}</span>}
        <span>{t('assetPanel.lastUpdate', { time: quoteClock(quote.timestamp) })}</span>
        {stale && (
          <span className="vap-stale">
            <AlertTriangle aria-hidden="true" />
            {'hours' in stale ? t('assetPanel.staleHours', { n: stale.hours }) : t('assetPanel.staleDays', { n: stale.days })}
          </span>
        )}
      </span>
    </div>
  );
}

export function RangeBar({ quote, type }: { quote: Quote | null; type: TabAsset['type'] }) {
  const t = useTranslate();
  const lang = useLanguage();
  const pos = useMemo(() => {
    if (!quote) return null;
    const { week52High: high, week52Low: low } = quote;
    if (!high || !low || high <= 0 || low <= 0 || high <= low) return null;
    return { high, low, at: rangePosition(quote.price, low, high) };
  }, [quote]);
  if (!quote || !pos) return null;
  const d = quote.price >= 100 ? 0 : 2;
  const low = formatPrice(type, pos.low, quote.currency, lang, d);
  const high = formatPrice(type, pos.high, quote.currency, lang, d);
  return (
    <div className="vap-range" role="group" aria-label={t('assetPanel.week52Label', { low, high })}>
      <span className="vap-muted">{t('assetPanel.week52')}</span>
      <span className="vap-down">{low}</span>
      <span className="vap-range-bar" aria-hidden="true">
        <span className="vap-range-marker" style={{ left: `${pos.at}%` }} />
      </span>
      <span className="vap-up">{high}</span>
    </div>
  );
}

export function Header({ state, now }: { state: PanelState; now: number }) {
  const t = useTranslate();
  const { asset } = state;
  return (
    <header className="vap-header">
      <div className="vap-header-row">
        <Identity asset={asset} quote={state.quote} />
        <PriceBlock state={state} now={now} />
        <div className="vap-actions" role="toolbar" aria-label={t('assetPanel.actions')}>
          <AnalysisMenuButton asset={asset} name={asset.name} />
          <PinButton asset={asset} />
          <WatchlistButton asset={asset} />
        </div>
      </div>
      <RangeBar quote={state.quote} type={asset.type} />
    </header>
  );
}
