// The market context strip under the chart: the stock market's status, or the crypto market's
// capitalisation, bitcoin dominance and fear & greed.
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { compactVolume } from './format';
import type { PanelState } from './types';

type Obj = Record<string, unknown>;
const isObj = (v: unknown): v is Obj => typeof v === 'object' && v !== null && !Array.isArray(v);
const num = (v: unknown) => (typeof v === 'number' && Number.isFinite(v) ? v : null);

export type StatusTone = 'green' | 'yellow' | 'red';

export function statusTone(status: string): StatusTone {
  return status === 'open' ? 'green' : status === 'extended-hours' ? 'yellow' : 'red';
}

export function fearGreedTone(label: string): StatusTone {
  const l = label.toLowerCase();
  return l.includes('greed') ? 'green' : l.includes('fear') ? 'red' : 'yellow';
}

export function ContextStrip({ state }: { state: PanelState }) {
  const t = useTranslate();
  const lang = useLanguage();
  const { type } = state.asset;
  if (type === 'STOCK') {
    const status = state.sources.marketStatus;
    if (typeof status !== 'string' || !status) return null;
    return (
      <div className="vap-context" role="group" aria-label={t('assetPanel.context.label')}>
        <span className="vap-context-item">
          <span className={`vap-dot vap-dot-${statusTone(status)}`} aria-hidden="true" />
          {t('assetPanel.context.market')}: {status.replace(/-/g, ' ')}
        </span>
      </div>
    );
  }
  if (type === 'CRYPTO') {
    const s = state.sources.cryptoMarketSummary;
    if (!isObj(s)) return null;
    const cap = num(s.totalMarketCap);
    const dom = num(s.btcDominance);
    const fg = num(s.fearGreedIndex);
    const label = typeof s.fearGreedLabel === 'string' ? s.fearGreedLabel : '';
    if (cap === null && dom === null && fg === null) return null;
    return (
      <div className="vap-context" role="group" aria-label={t('assetPanel.context.label')}>
        {cap !== null && (
          <span className="vap-context-item">
            <span className="vap-muted">{t('assetPanel.context.marketCap')}</span> ${compactVolume(cap, lang)}
          </span>
        )}
        {dom !== null && (
          <span className="vap-context-item">
            <span className="vap-muted">{t('assetPanel.context.btcDom')}</span> {dom.toFixed(1)}%
          </span>
        )}
        {fg !== null && (
          <span className="vap-context-item">
            <span className="vap-muted">{t('assetPanel.context.fearGreed')}</span>{' '}
            <span className={`vap-tone-${fearGreedTone(label)}`}>
              {fg} {label}
            </span>
          </span>
        )}
      </div>
    );
  }
  return null;
}
