// The structure chart: the last 90 bars with the structure's levels as horizontal lines and its
// breaks as markers. The charting library is loaded on demand.
import { useEffect, useMemo, useRef } from 'react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import { reportError } from '../../../core/reporting';
import type { Bar } from '../../../shared/bars/bar';
import { orderedBars } from '../../chart/bars';
import { breakMarkers, structureLines, type LineKind, type MarketStructure } from './model';

const GOLD = '#eab308';
const BLUE = '#3b82f6';
const INDIGO = '#6366f1';
const AMBER = '#f59e0b';

function lineColour(kind: LineKind, bullish: boolean, up: string, down: string): string {
  switch (kind) {
    case 'session-day':
    case 'session-week':
      return GOLD;
    case 'swing-high':
      return down;
    case 'swing-low':
      return up;
    case 'fvg':
    case 'order-block':
      return bullish ? BLUE : INDIGO;
    case 'liquidity':
      return AMBER;
  }
}

export function StructureChart({ structure, bars, symbol }: { structure: MarketStructure; bars: readonly Bar[]; symbol: string }) {
  const t = useTranslate();
  const box = useRef<HTMLDivElement>(null);
  // The panel hands over fresh objects on every render: redraw only when the content changes.
  const content = useMemo(() => JSON.stringify([structure, bars.length, bars[bars.length - 1]]), [structure, bars]);
  const latest = useRef({ structure, bars });
  latest.current = { structure, bars };

  useEffect(() => {
    const { structure, bars } = latest.current;
    let gone = false;
    let dispose = () => {};
    void Promise.all([import('../../chart/candles'), import('lightweight-charts')]).then(([{ drawCandles, ts }, lw]) => {
      if (gone || !box.current) return;
      const recent = orderedBars(bars).slice(-90);
      const c = drawCandles(box.current, { volumeShare: 0.15, height: 360 });
      c.setBars(recent);
      const lastClose = recent.length ? recent[recent.length - 1].close : null;
      for (const l of structureLines(structure, lastClose)) {
        const dotted = l.kind === 'session-day' || l.kind === 'fvg';
        const solid = l.kind === 'session-week' || l.kind === 'order-block';
        c.candles.createPriceLine({
          price: l.price,
          title: l.title,
          color: lineColour(l.kind, l.bullish, c.theme.up, c.theme.down),
          lineWidth: l.strong ? 2 : 1,
          lineStyle: dotted ? lw.LineStyle.Dotted : solid ? lw.LineStyle.Solid : lw.LineStyle.Dashed,
          axisLabelVisible: l.axisLabel,
        });
      }
      lw.createSeriesMarkers(
        c.candles,
        breakMarkers(structure.breaks, recent).map((m) => ({
          time: ts(m.time),
          position: m.bullish ? ('belowBar' as const) : ('aboveBar' as const),
          shape: m.bullish ? ('arrowUp' as const) : ('arrowDown' as const),
          color: m.bullish ? c.theme.up : c.theme.down,
          text: m.text,
        })),
      );
      dispose = () => c.dispose();
    }).catch((e) => reportError(e, { tags: { feature: 'structure-chart' } }));
    return () => {
      gone = true;
      dispose();
    };
  }, [content]);

  return (
    <>
      <div ref={box} className="vts-structure-chart" role="img" aria-label={`${t('assetStructure.chart')} ${symbol}`} />
      <div className="vts-legend">
        <span><i style={{ background: '#ef4444' }} />{t('assetStructure.legend.swing')}</span>
        <span><i style={{ background: GOLD }} />{t('assetStructure.legend.session')}</span>
        <span><i style={{ background: BLUE }} />{t('assetStructure.legend.fvg')}</span>
        <span><i style={{ background: INDIGO }} />{t('assetStructure.legend.ob')}</span>
        <span><i style={{ background: AMBER }} />{t('assetStructure.legend.liq')}</span>
      </div>
    </>
  );
}
