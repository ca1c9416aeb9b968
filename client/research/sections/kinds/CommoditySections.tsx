// Commodities: statistics, related commodities and seasonality.
import { useTranslate } from '../../../core/i18n/useLanguage';
import { LayoutStore } from '../../../workspace';
import type { SectionViewProps } from '../../asset/types';
import { compact, dec, MISSING, pct, shortDate, signed, signedPct, toneOf, upTo } from '../technical/format';
import { Gauge, Section, toneClass } from '../technical/ui';
import { rangePosition, seasonBars, winRate, type CommodityStats, type MonthReturn, type RelatedCommodity, type StatField } from './model';
import './registered';
import './kinds.css';

const RETURNS: [string, StatField][] = [
  ['1M', 'return1M'], ['3M', 'return3M'], ['6M', 'return6M'], ['YTD', 'ytdReturn'], ['1Y', 'return1Y'], ['3Y', 'return3Y'], ['5Y', 'return5Y'],
];

/** A drawdown magnitude written as a loss; "0.00%" when there is none. */
export const drawdownText = (v: number | null) => (v === null ? MISSING : v === 0 ? `${dec(0, 2)}%` : `-${dec(Math.abs(v), 2)}%`);

export function CommodityStatsSection({ data, asset }: SectionViewProps<CommodityStats>) {
  const t = useTranslate();
  const v = data.values;
  const at = rangePosition(v);
  return (
    <Section title={t('assetKinds.stats.title')} subtitle={data.category || undefined} asset={asset} button="performance">
      {(v.week52High !== null || v.week52Low !== null) && (
        <>
          <h4 className="vts-h">{t('assetKinds.stats.range')}</h4>
          <div className="vts-kv">
            <span>{t('assetKinds.stats.low')}</span>
            <span>
              {upTo(v.week52Low, 2)} {data.week52LowDate && <span className="vts-muted">({shortDate(data.week52LowDate, true)})</span>}
            </span>
          </div>
          <div className="vts-kv">
            <span>{t('assetKinds.stats.high')}</span>
            <span>
              {upTo(v.week52High, 2)} {data.week52HighDate && <span className="vts-muted">({shortDate(data.week52HighDate, true)})</span>}
            </span>
          </div>
          <Gauge className="vts-gauge-range" at={at} label={t('assetKinds.stats.rangeMarker', { value: dec(at, 0) })} />
        </>
      )}
      <h4 className="vts-h">{t('assetKinds.stats.returns')}</h4>
      <dl className="vts-grid">
        {RETURNS.map(([label, f]) => (
          <div key={f}>
            <dt>{label === 'YTD' ? t('assetKinds.stats.ytd') : label}</dt>
            <dd className={v[f] === null ? '' : toneClass(toneOf(v[f]))}>{signedPct(v[f])}</dd>
          </div>
        ))}
      </dl>
      <h4 className="vts-h">{t('assetKinds.stats.volatility')}</h4>
      <dl className="vts-grid">
        <div><dt>{t('assetKinds.stats.vol30')}</dt><dd>{pct(v.volatility30d, 1)}</dd></div>
        <div><dt>{t('assetKinds.stats.vol90')}</dt><dd>{pct(v.volatility90d, 1)}</dd></div>
        <div><dt>{t('assetKinds.stats.vol1y')}</dt><dd>{pct(v.volatility1Y, 1)}</dd></div>
        <div><dt>{t('assetKinds.stats.avgVol')}</dt><dd>{compact(v.avgVolume20d)}</dd></div>
      </dl>
      <h4 className="vts-h">{t('assetKinds.stats.drawdown')}</h4>
      <dl className="vts-grid">
        <div><dt>{t('assetKinds.stats.maxDd')}</dt><dd className="vts-down">{drawdownText(v.maxDrawdown1Y)}</dd></div>
        <div><dt>{t('assetKinds.stats.currentDd')}</dt><dd className="vts-down">{drawdownText(v.currentDrawdown)}</dd></div>
      </dl>
    </Section>
  );
}

function openCommodity(c: RelatedCommodity) {
  LayoutStore.getState().openAssetTab({ symbol: c.symbol, type: 'COMMODITY', name: c.name || c.symbol });
}

export function RelatedSection({ data, asset }: SectionViewProps<{ category: string; related: RelatedCommodity[] }>) {
  const t = useTranslate();
  return (
    <Section title={t('assetKinds.related.title')} subtitle={data.category || undefined} asset={asset} button="market-context">
      <table className="vts-table">
        <thead>
          <tr>
            <th scope="col">{t('assetKinds.related.symbol')}</th>
            <th scope="col">{t('assetKinds.related.name')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.related.price')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.related.change')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.related.changePct')}</th>
          </tr>
        </thead>
        <tbody>
          {data.related.map((c) => (
            <tr key={c.symbol} className="vks-link-row" onClick={() => openCommodity(c)}>
              <td>
                <button
                  type="button"
                  className="vks-link"
                  aria-label={t('assetKinds.related.open', { symbol: c.symbol })}
                  onClick={(e) => {
                    e.stopPropagation();
                    openCommodity(c);
                  }}
                >
                  {c.symbol}
                </button>
              </td>
              <td>{c.name}</td>
              <td className="vts-num">{c.price === null ? MISSING : `$${dec(c.price, 2)}`}</td>
              <td className={`vts-num ${c.change === null ? '' : toneClass(toneOf(c.change))}`}>{signed(c.change, 2)}</td>
              <td className={`vts-num ${c.changePercent === null ? '' : toneClass(toneOf(c.changePercent))}`}>{signedPct(c.changePercent)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </Section>
  );
}

export function SeasonalitySection({ data, asset }: SectionViewProps<{ years: number | null; months: MonthReturn[] }>) {
  const t = useTranslate();
  const bars = seasonBars(data.months);
  const years = data.years === null ? MISSING : dec(data.years, 0);
  return (
    <Section title={t('assetKinds.season.title')} subtitle={data.years === null ? undefined : t('assetKinds.season.subtitle', { years })} asset={asset} button="supply-demand">
      <table className="vts-table vks-season">
        <thead>
          <tr>
            <th scope="col">{t('assetKinds.season.month')}</th>
            <th scope="col">{t('assetKinds.season.bar')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.season.avg')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.season.median')}</th>
            <th scope="col" className="vts-num">{t('assetKinds.season.win')}</th>
          </tr>
        </thead>
        <tbody>
          {data.months.map((m, i) => {
            const win = winRate(m);
            const negative = (m.avg ?? 0) < 0;
            return (
              <tr key={m.month}>
                <th scope="row">{m.name}</th>
                <td className="vks-season-cell">
                  <span
                    className={`vks-season-bar ${negative ? 'vks-season-neg' : 'vks-season-pos'}`}
                    style={{ width: `${bars[i] * 50}%`, [negative ? 'right' : 'left']: '50%' }}
                  />
                </td>
                <td className={`vts-num ${m.avg === null ? '' : toneClass(toneOf(m.avg))}`}>{signedPct(m.avg)}</td>
                <td className="vts-num">{signedPct(m.median)}</td>
                <td className="vts-num">{win === null ? MISSING : t('assetKinds.season.winValue', { p: dec(win, 0) })}</td>
              </tr>
            );
          })}
        </tbody>
      </table>
      {data.years !== null && <p className="vts-muted vks-note">{t('assetKinds.season.basis', { years })}</p>}
    </Section>
  );
}
