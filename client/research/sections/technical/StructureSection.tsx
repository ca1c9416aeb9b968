// "Market Structure" and its "Structure Chart": bias, breaks, swing levels, fair value gaps and
// the previous sessions' levels, drawn over the last 90 daily bars.
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { AssetType, SectionViewProps } from '../../asset/types';
import { clamp, dec, price, shortDate } from './format';
import type { StructureData } from './select';
import { StructureChart } from './StructureChart';
import { Gauge, Section, Tag, useWordTag, wordTone } from './ui';

function Status({ level, reference }: { level: number; reference: number | null }) {
  const t = useTranslate();
  if (reference === null) return <span className="vts-muted">--</span>;
  const above = reference >= level;
  return <span className={above ? 'vts-up' : 'vts-down'}>{t(above ? 'assetSectionFrame.above' : 'assetSectionFrame.below')}</span>;
}

export function StructureSection({ data, asset }: SectionViewProps<StructureData>) {
  const t = useTranslate();
  const word = useWordTag();
  const { structure: s, reference } = data;
  const type: AssetType = asset.type;
  const px = (v: number) => price(v, type);
  const breaks = s.breaks.slice(-3);
  const highs = s.swingHighs.slice(-3);
  const lows = s.swingLows.slice(-3);
  const gaps = s.gaps.filter((g) => !g.filled).slice(-3);
  const previous = (
    [
      ['pdh', s.previous.pdh],
      ['pdl', s.previous.pdl],
      ['pwh', s.previous.pwh],
      ['pwl', s.previous.pwl],
    ] as const
  ).filter(([, v]) => v !== null && v > 0) as [string, number][];

  return (
    <Section
      title={t('assetStructure.title')}
      asset={asset}
      button="market-structure"
      tags={s.bias ? <Tag tone={wordTone(s.bias)}>{word(s.bias)}</Tag> : null}
    >
      {s.biasReason && <p className="vts-muted" style={{ margin: '0 0 6px' }}>{s.biasReason}</p>}
      {breaks.length > 0 && (
        <>
          <h4 className="vts-h">{t('assetStructure.breaks')}</h4>
          <table className="vts-table">
            <thead>
              <tr>
                <th scope="col">{t('assetStructure.type')}</th>
                <th scope="col" className="vts-num">{t('assetStructure.price')}</th>
                <th scope="col">{t('assetStructure.date')}</th>
                <th scope="col">{t('assetStructure.status')}</th>
              </tr>
            </thead>
            <tbody>
              {breaks.map((b, i) => {
                const bull = b.direction === 'bullish';
                const label =
                  b.type.toLowerCase() === 'choch'
                    ? t(bull ? 'assetStructure.trendUp' : 'assetStructure.trendDown')
                    : t(bull ? 'assetStructure.bullBreak' : 'assetStructure.bearBreak');
                return (
                  <tr key={i}>
                    <td className={bull ? 'vts-up' : 'vts-down'}>{label}</td>
                    <td className="vts-num">{px(b.price)}</td>
                    <td>{shortDate(b.date)}</td>
                    <td><Status level={b.price} reference={reference} /></td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        </>
      )}
      {(highs.length > 0 || lows.length > 0) && (
        <>
          <h4 className="vts-h">{t('assetStructure.swings')}</h4>
          <table className="vts-table">
            <thead>
              <tr>
                <th scope="col">{t('assetStructure.level')}</th>
                <th scope="col" className="vts-num">{t('assetStructure.price')}</th>
                <th scope="col">{t('assetStructure.date')}</th>
                <th scope="col">{t('assetStructure.status')}</th>
              </tr>
            </thead>
            <tbody>
              {[...highs.map((p) => ({ p, high: true })), ...lows.map((p) => ({ p, high: false }))].map(({ p, high }, i) => (
                <tr key={i}>
                  <td className={high ? 'vts-down' : 'vts-up'}>
                    {t(high ? 'assetStructure.high' : 'assetStructure.low')}
                    {p.major ? <span className="vts-muted"> {t('assetStructure.major')}</span> : null}
                  </td>
                  <td className="vts-num">{px(p.price)}</td>
                  <td>{shortDate(p.date)}</td>
                  <td><Status level={p.price} reference={reference} /></td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
      {gaps.length > 0 && (
        <>
          <h4 className="vts-h">{t('assetStructure.gaps')}</h4>
          {gaps.map((g, i) => {
            const width = g.high - g.low;
            const at = width > 0 ? clamp(((g.midpoint - g.low) / width) * 100, 0, 100) : 50;
            const p = g.percentFromCurrent;
            return (
              <div className="vts-kv" key={i}>
                <span>{`${px(g.low)} — ${px(g.high)}`}</span>
                <span>{shortDate(g.date)}</span>
                <Gauge className="vts-gap-bar" at={at} label={t('assetStructure.gapPosition', { value: dec(at, 0) })} />
                <span>{t('assetStructure.mid', { value: px(g.midpoint) })}</span>
                {p !== null && (
                  <span className={p >= 0 ? 'vts-up' : 'vts-down'}>
                    {t(p >= 0 ? 'assetStructure.pctAbove' : 'assetStructure.pctBelow', { p: dec(Math.abs(p), 1) })}
                  </span>
                )}
              </div>
            );
          })}
        </>
      )}
      {previous.length > 0 && (
        <>
          <h4 className="vts-h">{t('assetStructure.previous')}</h4>
          {previous.map(([k, v]) => (
            <div className="vts-kv" key={k}>
              <span>{t(`assetStructure.${k}`)}</span>
              <span>{px(v)}</span>
              <Status level={v} reference={reference} />
            </div>
          ))}
        </>
      )}
      {data.bars.length > 0 && (
        <>
          <h4 className="vts-h">{t('assetStructure.chart')}</h4>
          <StructureChart structure={s} bars={data.bars} symbol={asset.symbol} />
        </>
      )}
    </Section>
  );
}
