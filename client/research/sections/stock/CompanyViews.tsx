// Views of the company sections that draw straight from the panel's data.
import { useState } from 'react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import {
  MISSING,
  dateText,
  fmtCompact,
  fmtDecimal,
  fmtGrouped,
  fmtMoney,
  fmtPercent,
  fmtSignedPercent,
} from './format';
import {
  RATING_KEYS,
  frequencyKey,
  type DividendRow,
  type EarningsData,
  type FinancialTab,
  type FinancialsData,
  type KeyStatsData,
  type MarginRow,
  type ProfileData,
  type RatingsData,
  type StatItem,
} from './model';
import type { PoliticianTrade } from './politicianTrades';
import { SectionFrame } from './SectionFrame';

const K = 'stockSections.';

function statValue(item: StatItem, currency: string): string {
  switch (item.format) {
    case 'compactMoney':
      return fmtCompact(item.value, currency);
    case 'compact':
      return fmtCompact(item.value);
    case 'money':
      return fmtMoney(item.value, currency, 2);
    case 'percent':
      return fmtPercent(item.value, 2);
    case 'ratio':
      return fmtDecimal(item.value, 2);
  }
}

export function KeyStatisticsView({ data, asset }: SectionViewProps<KeyStatsData>) {
  const t = useTranslate();
  return (
    <SectionFrame title={t(`${K}keyStats.title`)} subtitle={t(`${K}keyStats.subtitle`)} asset={asset} button="valuation">
      <div className="vs-stat-groups">
        {data.groups.map((g) => (
          <div key={g.key}>
            <h4>{t(`${K}keyStats.${g.key}`)}</h4>
            <dl className="vs-stat-list">
              {g.items.map((item) => (
                <div key={item.key} style={{ display: 'contents' }}>
                  <dt>{t(`${K}keyStats.${item.key}`)}</dt>
                  <dd>{statValue(item, data.currency)}</dd>
                </div>
              ))}
            </dl>
          </div>
        ))}
      </div>
    </SectionFrame>
  );
}

export function MarginAnalysisView({ data, asset }: SectionViewProps<MarginRow[]>) {
  const t = useTranslate();
  return (
    <SectionFrame title={t(`${K}margins.title`)} asset={asset}>
      {data.map((row) => {
        const label = t(`${K}margins.${row.key}`);
        return (
          <div key={row.key} className="vs-margin-row">
            <span className="vs-muted">{label}</span>
            <span className="vs-num" style={{ textAlign: 'right' }}>
              {row.newest === null ? MISSING : fmtPercent(row.newest, 1)}
            </span>
            <ul className="vs-bars" aria-label={t(`${K}margins.trend`, { label })}>
              {row.bars.map((bar, i) => (
                <li key={i}>
                  {bar ? (
                    <span
                      className={`vs-bar ${bar.up ? 'vs-bar-up' : 'vs-bar-down'}`}
                      style={{ height: `${bar.height}%` }}
                      title={fmtPercent(row.values[i], 1)}
                    >
                      <span className="vs-sr-only">{fmtPercent(row.values[i], 1)}</span>
                    </span>
                  ) : (
                    <span className="vs-bar-empty">
                      <span className="vs-sr-only">{MISSING}</span>
                    </span>
                  )}
                </li>
              ))}
            </ul>
          </div>
        );
      })}
    </SectionFrame>
  );
}

const DASH = '—';
const orDash = (s: string) => (s === MISSING ? DASH : s);

export function EarningsView({ data, asset }: SectionViewProps<EarningsData>) {
  const t = useTranslate();
  const { next, rows, currency, withEstimates } = data;
  return (
    <SectionFrame title={t(`${K}earnings.title`)} asset={asset} button="earnings">
      {next && (
        <div className="vs-next">
          <dl className="vs-kv">
            <dt>{t(`${K}earnings.nextReport`)}</dt>
            <dd>{[next.date ? dateText(next.date) : '', next.time ?? ''].filter(Boolean).join(' ') || DASH}</dd>
          </dl>
          {next.epsEstimate !== null && (
            <dl className="vs-kv">
              <dt>{t(`${K}earnings.estEps`)}</dt>
              <dd className="vs-num">{fmtMoney(next.epsEstimate, currency, 2)}</dd>
            </dl>
          )}
        </div>
      )}
      {rows.length > 0 && (
        <div className="vs-scroll">
          <table className="vs-table">
            <thead>
              <tr>
                <th scope="col">{t(`${K}earnings.date`)}</th>
                <th scope="col">{t(`${K}earnings.eps`)}</th>
                {withEstimates && <th scope="col">{t(`${K}earnings.est`)}</th>}
                {withEstimates && <th scope="col">{t(`${K}earnings.surprise`)}</th>}
                <th scope="col">{t(`${K}earnings.revenue`)}</th>
              </tr>
            </thead>
            <tbody>
              {rows.map((r, i) => (
                <tr key={`${r.date ?? ''}-${i}`}>
                  <td>{r.date ? dateText(r.date) : DASH}</td>
                  <td>{orDash(fmtMoney(r.epsActual, currency, 2))}</td>
                  {withEstimates && <td>{orDash(fmtMoney(r.epsEstimate, currency, 2))}</td>}
                  {withEstimates && (
                    <td className={r.surprise === null ? '' : r.surprise >= 0 ? 'vs-up' : 'vs-down'}>
                      {orDash(fmtSignedPercent(r.surprise, 1))}
                    </td>
                  )}
                  <td>{orDash(fmtCompact(r.revenue, currency))}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
    </SectionFrame>
  );
}

export function AnalystRatingsView({ data, asset }: SectionViewProps<RatingsData>) {
  const t = useTranslate();
  const sum = RATING_KEYS.reduce((s, k) => s + data.counts[k], 0) || 1;
  return (
    <SectionFrame title={t(`${K}ratings.title`)} asset={asset} button="analyst-consensus">
      <div className="vs-rating-head">
        {data.consensus && <span className={`vs-tag vs-tag-${data.tone}`}>{data.consensus}</span>}
        <span className="vs-muted">{t(`${K}ratings.${data.total === 1 ? 'analyst' : 'analysts'}`, { n: fmtGrouped(data.total) })}</span>
      </div>
      <div className="vs-split-bar" role="img" aria-label={t(`${K}ratings.distribution`)}>
        {RATING_KEYS.map((k) =>
          data.counts[k] > 0 ? <span key={k} className={`vs-c-${k}`} style={{ width: `${(data.counts[k] / sum) * 100}%` }} /> : null,
        )}
      </div>
      <ul className="vs-legend">
        {RATING_KEYS.map((k) => (
          <li key={k}>
            <span className={`vs-dot vs-c-${k}`} aria-hidden="true" />
            {t(`${K}ratings.${k}`, { n: fmtGrouped(data.counts[k]) })}
          </li>
        ))}
      </ul>
      {data.targets.length > 0 && (
        <dl className="vs-targets">
          {data.targets.map((target) => (
            <div key={target.key}>
              <dt>{t(`${K}ratings.${target.key}`)}</dt>
              <dd>{fmtMoney(target.value, data.currency, 2)}</dd>
            </div>
          ))}
        </dl>
      )}
    </SectionFrame>
  );
}

const LONG_DESCRIPTION = 200;

export function CompanyProfileView({ data, asset }: SectionViewProps<ProfileData>) {
  const t = useTranslate();
  const [expanded, setExpanded] = useState(false);
  const items: [string, React.ReactNode][] = [];
  if (data.sector) items.push(['sector', data.sector]);
  if (data.employees !== null) items.push(['employees', fmtGrouped(data.employees)]);
  if (data.hq) items.push(['hq', data.hq]);
  if (data.ipoDate) items.push(['ipo', dateText(data.ipoDate)]);
  if (data.homepage)
    items.push([
      'website',
      <a className="vs-link" href={data.homepage.href} target="_blank" rel="noopener noreferrer">
        {data.homepage.label}
      </a>,
    ]);
  const long = (data.description?.length ?? 0) > LONG_DESCRIPTION;
  return (
    <SectionFrame title={t(`${K}profile.title`)} asset={asset}>
      {items.length > 0 && (
        <dl className="vs-profile">
          {items.map(([key, value]) => (
            <div key={key}>
              <dt>{t(`${K}profile.${key}`)}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      )}
      {data.description && (
        <>
          <p className={`vs-description${long && !expanded ? ' vs-clamp' : ''}`}>{data.description}</p>
          {long && (
            <button type="button" className="vs-text-btn" aria-expanded={expanded} onClick={() => setExpanded((v) => !v)}>
              {t(`${K}profile.${expanded ? 'less' : 'more'}`)}
            </button>
          )}
        </>
      )}
    </SectionFrame>
  );
}

const TABS: FinancialTab[] = ['income', 'balance', 'cashFlow'];

export function QuarterlyFinancialsView({ data, asset }: SectionViewProps<FinancialsData>) {
  const t = useTranslate();
  const available = TABS.filter((tab) => data.tabs[tab].length > 0);
  const [picked, setPicked] = useState<FinancialTab>(available[0] ?? 'income');
  const tab = available.includes(picked) ? picked : available[0];
  const idBase = `vs-fin-${asset.symbol.replace(/[^A-Za-z0-9_-]/g, '_')}`;
  const cell = (v: number | null, format: string) =>
    format === 'eps' ? fmtDecimal(v, 2) : format === 'percent' ? fmtPercent(v, 1) : fmtCompact(v);
  return (
    <SectionFrame title={t(`${K}financials.title`)} subtitle={t(`${K}financials.subtitle`)} asset={asset} button="fundamentals">
      <div className="vs-tabs" role="tablist" aria-label={t(`${K}financials.statement`)}>
        {available.map((key) => (
          <button
            key={key}
            type="button"
            role="tab"
            id={`${idBase}-${key}`}
            aria-selected={key === tab}
            aria-controls={`${idBase}-panel`}
            tabIndex={key === tab ? 0 : -1}
            className="vs-tab"
            onClick={() => setPicked(key)}
            onKeyDown={(e) => {
              if (e.key !== 'ArrowRight' && e.key !== 'ArrowLeft') return;
              const i = available.indexOf(key) + (e.key === 'ArrowRight' ? 1 : -1);
              const nextKey = available[(i + available.length) % available.length];
              setPicked(nextKey);
              document.getElementById(`${idBase}-${nextKey}`)?.focus();
            }}
          >
            {t(`${K}financials.${key}`)}
          </button>
        ))}
      </div>
      <div className="vs-scroll" role="tabpanel" id={`${idBase}-panel`} aria-labelledby={`${idBase}-${tab}`}>
        <table className="vs-table">
          <thead>
            <tr>
              <th scope="col">{t(`${K}financials.metric`)}</th>
              {data.periods.map((p, i) => (
                <th scope="col" key={`${p}-${i}`}>
                  {p}
                </th>
              ))}
            </tr>
          </thead>
          <tbody>
            {data.tabs[tab].map((row) => (
              <tr key={row.key}>
                <th scope="row">{t(`${K}financials.${row.key}`)}</th>
                {row.values.map((v, i) => (
                  <td key={i}>{cell(v, row.format)}</td>
                ))}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </SectionFrame>
  );
}

export function DividendHistoryView({ data, asset }: SectionViewProps<{ rows: DividendRow[]; currency: string }>) {
  const t = useTranslate();
  const frequency = (n: number | null) => {
    const f = frequencyKey(n);
    return f ? t(`${K}dividends.${f.key}`, f.n === undefined ? undefined : { n: fmtGrouped(f.n) }) : MISSING;
  };
  return (
    <SectionFrame title={t(`${K}dividends.title`)} asset={asset}>
      <div className="vs-scroll">
        <table className="vs-table">
          <thead>
            <tr>
              <th scope="col">{t(`${K}dividends.exDate`)}</th>
              <th scope="col">{t(`${K}dividends.payDate`)}</th>
              <th scope="col">{t(`${K}dividends.amount`)}</th>
              <th scope="col">{t(`${K}dividends.frequency`)}</th>
            </tr>
          </thead>
          <tbody>
            {data.rows.map((d, i) => (
              <tr key={`${d.exDate ?? ''}-${i}`}>
                <td>{dateText(d.exDate)}</td>
                <td>{dateText(d.payDate)}</td>
                <td>{fmtMoney(d.amount, data.currency, 4)}</td>
                <td>{frequency(d.frequency)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </SectionFrame>
  );
}

const PARTY_TONE = { D: 'vs-blue', R: 'vs-down', I: 'vs-muted', other: 'vs-muted' } as const;

export function PoliticianTradesView({ data, asset }: SectionViewProps<PoliticianTrade[]>) {
  const t = useTranslate();
  return (
    <SectionFrame title={t(`${K}politicians.title`)} asset={asset}>
      <div className="vs-scroll">
        <table className="vs-table">
          <thead>
            <tr>
              <th scope="col">{t(`${K}politicians.official`)}</th>
              <th scope="col">{t(`${K}politicians.type`)}</th>
              <th scope="col">{t(`${K}politicians.amount`)}</th>
              <th scope="col">{t(`${K}politicians.date`)}</th>
            </tr>
          </thead>
          <tbody>
            {data.map((trade, i) => {
              const initial = trade.partyCode === 'other' ? trade.party.charAt(0).toUpperCase() : trade.partyCode;
              const partyName = trade.partyCode === 'other' ? trade.party : t(`${K}politicians.party.${trade.partyCode}`);
              return (
                <tr key={`${trade.officialName}-${trade.transactionDate}-${i}`}>
                  <td>
                    {trade.officialName}
                    {initial && (
                      <>
                        {' '}
                        <abbr className={PARTY_TONE[trade.partyCode]} title={partyName}>
                          ({initial})
                        </abbr>
                      </>
                    )}
                  </td>
                  <td className={trade.isPurchase ? 'vs-up' : 'vs-down'}>{trade.transactionType || MISSING}</td>
                  <td>{trade.amount || MISSING}</td>
                  <td>{trade.transactionDate || MISSING}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      </div>
    </SectionFrame>
  );
}
