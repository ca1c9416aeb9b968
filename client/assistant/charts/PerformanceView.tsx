// Normalised performance lines: each symbol's percentage change from the window's start.
import { LineSeries, LineStyle, type UTCTimestamp } from 'lightweight-charts';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import { signed2, toggleHidden, type PerformanceSeries } from './model';
import { makeChart } from '../../shared/chartKit/chart';

const percent = (v: number) => `${signed2(v)}%`;

function Plot({ series }: { series: PerformanceSeries[] }) {
  const el = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const host = el.current;
    if (!host) return;
    const { chart, theme, dispose } = makeChart(host, {
      rightPriceScale: { scaleMargins: { top: 0.1, bottom: 0.1 } },
      localization: { priceFormatter: percent },
    });
    series.forEach((s, i) => {
      const line = chart.addSeries(LineSeries, { color: s.color, lineWidth: 2, priceLineVisible: false, priceFormat: { type: 'custom', formatter: percent } });
      line.setData(s.data.map((p) => ({ time: p.time as UTCTimestamp, value: p.value })));
      if (i === 0) line.createPriceLine({ price: 0, color: theme.zero, lineWidth: 1, lineStyle: LineStyle.Dashed, axisLabelVisible: false, title: '0%' });
    });
    chart.timeScale().fitContent();
    return dispose;
  }, [series]);
  return <div className="vch-plot" ref={el} data-testid="chart-plot" />;
}

export function PerformanceView({ series, title, pin }: { series: PerformanceSeries[]; title?: string; pin?: ReactNode }) {
  const [hidden, setHidden] = useState<ReadonlySet<string>>(new Set());
  const symbols = useMemo(() => series.map((s) => s.symbol), [series]);
  const visible = useMemo(() => series.filter((s) => !hidden.has(s.symbol)), [series, hidden]);
  return (
    <div className="vch" data-testid="chart-performance">
      <div className="vch-head">
        {title && <span className="vch-title">{title}</span>}
        <span className="vch-spacer" />
        {pin}
      </div>
      <div className="vch-legend">
        {series.map((s) => {
          const shown = !hidden.has(s.symbol);
          return (
            <button
              key={s.symbol}
              type="button"
              className="vch-btn"
              aria-pressed={shown}
              title={shown ? `Hide ${s.symbol}` : `Show ${s.symbol}`}
              onClick={() => setHidden(toggleHidden(hidden, s.symbol, symbols))}
            >
              <span className="vch-bar" style={{ background: s.color }} aria-hidden="true" />
              {s.symbol}
              <span className={s.change >= 0 ? 'vch-pos' : 'vch-neg'}>{percent(s.change)}</span>
            </button>
          );
        })}
      </div>
      <Plot series={visible} />
      <div className="vch-foot">% change vs window start · click a symbol to toggle</div>
    </div>
  );
}

export default PerformanceView;
