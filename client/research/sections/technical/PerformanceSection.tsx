// "Performance": returns, ranges and volatility from the panel's daily bars.
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import { MISSING, pct, price, signedPct, toneOf } from './format';
import type { Performance } from './model';
import { Section, toneClass } from './ui';

export function PerformanceSection({ data, asset }: SectionViewProps<Performance>) {
  const t = useTranslate();
  return (
    <Section title={t('assetPerf.title')} asset={asset} button="performance">
      <table className="vts-table">
        <thead>
          <tr>
            <th scope="col">{t('assetPerf.period')}</th>
            <th scope="col" className="vts-num">{t('assetPerf.change')}</th>
            <th scope="col" className="vts-num">{t('assetPerf.high')}</th>
            <th scope="col" className="vts-num">{t('assetPerf.low')}</th>
          </tr>
        </thead>
        <tbody>
          {data.rows.map((r) => (
            <tr key={r.period}>
              <th scope="row">{r.period === 'All' ? t('assetPerf.all') : r.period}</th>
              <td className={`vts-num ${r.stats ? toneClass(toneOf(r.stats.change)) : ''}`}>{r.stats ? signedPct(r.stats.change) : MISSING}</td>
              <td className="vts-num">{r.stats ? price(r.stats.high, asset.type) : MISSING}</td>
              <td className="vts-num">{r.stats ? price(r.stats.low, asset.type) : MISSING}</td>
            </tr>
          ))}
          {data.volatility !== null && (
            <tr>
              <th scope="row">{t('assetPerf.vol')}</th>
              <td className="vts-num">{pct(data.volatility, 1)}</td>
              <td />
              <td />
            </tr>
          )}
        </tbody>
      </table>
    </Section>
  );
}
