// "Market Structure" and its "Structure Chart": bias, breaks, swing levels, fair value gaps and
// the previous sessions' levels, drawn over the last 90 daily bars.
import type { ReactNode } from 'react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { AssetType, SectionViewProps } from '../../asset/types';
import { clamp, dec, price, shortDate } from './format';
import type { SwingPoint } from './model';
import type { StructureData } from './select';
import { StructureChart } from './StructureChart';
import { Gauge, Section, Tag, useWordTag, wordTone } from './ui';

function Status({ level, reference }: { level: number; reference: number | null }) {
  const t = useTranslate();
  if (reference === null) return <span className="vts-muted">--</span>;
  const above = reference >= level;
  return <span className={above ? 'vts-up' : 'vts-down'}>{t(above ? 'assetSectionFrame.above' : 'assetSectionFrame.below')}</span>;
}

interface LevelRow {
  label: ReactNode;
  up: boolean;
  price: number;
  date: string;
}

/** A titled table of price levels with their date and where the price stands; nothing when empty. */
function LevelTable({ title, first, rows, reference, px }: { title: string; first: string; rows: LevelRow[]; reference: number | null; px: (v: number) => string }) {
  const t = useTranslate();
  if (!rows.length) return null;
  return (
    <>
      <h4 className="vts-h">{title}</h4>
      <table className="vts-table">
        <thead>
          <tr>
            <th scope="col">{first}</th>
            <th scope="col" className="vts-num">{t('assetStructure.price')}</th>
            <th scope="col">{t('assetStructure.date')}</th>
            <th scope="col">{t('assetStructure.status')}</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((r, i) => (
            <tr key={i}>
              <td className={r.up ? 'vts-up' : 'vts-down'}>{r.label}</td>
              <td className="vts-num">{px(r.price)}</td>
              <td>{shortDate(r.date)}</td>
              <td><Status level={r.price} reference={reference} /></td>
            </tr>
          ))}
        </tbody>
      </table>
    </>
  );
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
  // A swing high is resistance: drawn in the falling colour.
  const swingRow = (p: SwingPoint, high: boolean): LevelRow => ({
    label: (
      <>
        {t(high ? 'assetStructure.high' : 'assetStructure.low')}
        {p.major ? <span className="vts-muted"> {t('assetStructure.major')}</span> : null}
      </>
    ),
    up: !high,
    price: p.price,
    date: p.date,
  });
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
      <LevelTable
        title={t('assetStructure.breaks')}
        first={t('assetStructure.type')}
        reference={reference}
        px={px}
        rows={breaks.map((b) => {
          const up = b.direction === 'bullish';
          const label =
            b.type.toLowerCase() === 'choch'
              ? t(up ? 'assetStructure.trendUp' : 'assetStructure.trendDown')
              : t(up ? 'assetStructure.bullBreak' : 'assetStructure.bearBreak');
          return { label, up, price: b.price, date: b.date };
        })}
      />
      <LevelTable
        title={t('assetStructure.swings')}
        first={t('assetStructure.level')}
        reference={reference}
        px={px}
        rows={[...highs.map((p) => swingRow(p, true)), ...lows.map((p) => swingRow(p, false))]}
      />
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
