// Candlesticks with volume and indicator lines, a time-range choice and an indicator filter.
import { CandlestickSeries, HistogramSeries, LineSeries, type UTCTimestamp } from 'lightweight-charts';
import { useEffect, useMemo, useRef, useState, type ReactNode } from 'react';
import {
  applyRange,
  DEFAULT_RANGE,
  indicatorButtonText,
  isChosen,
  isOverlay,
  normaliseChoice,
  priceModel,
  RANGES,
  seriesColors,
  type IndicatorChoice,
  type IndicatorSeries,
  type PriceModel,
  type RangeKey,
} from './model';
import { makeChart } from '../../shared/chartKit/chart';
import { withAlpha } from '../../shared/chartKit/theme';
import { useDismiss } from '../../shared/ui/useDismiss';

const ts = (t: number) => t as UTCTimestamp;

function IndicatorFilter({ names, colors, choice, onChange }: { names: string[]; colors: Map<string, string>; choice: IndicatorChoice; onChange: (c: IndicatorChoice) => void }) {
  const [open, setOpen] = useState(false);
  const box = useRef<HTMLDivElement>(null);
  useDismiss(open, box, () => setOpen(false));
  const toggle = (name: string) => {
    const set = new Set(choice === 'all' ? names : choice);
    if (set.has(name)) set.delete(name);
    else set.add(name);
    onChange(normaliseChoice(set, names));
  };
  return (
    <div className="vch-filter" ref={box} role="group" aria-label="Indicator filter">
      <button type="button" className="vch-btn" aria-expanded={open} onClick={() => setOpen(!open)}>
        {indicatorButtonText(choice)}
      </button>
      {open && (
        <div className="vch-menu">
          <div className="vch-menu-actions">
            <button type="button" className="vch-btn" onClick={() => onChange('all')}>
              All
            </button>
            <button type="button" className="vch-btn" onClick={() => onChange(new Set())}>
              None
            </button>
          </div>
          {names.map((n) => (
            <label key={n}>
              <input type="checkbox" checked={isChosen(choice, n)} onChange={() => toggle(n)} />
              <span className="vch-swatch" style={{ background: colors.get(n) }} aria-hidden="true" />
              {n}
            </label>
          ))}
        </div>
      )}
    </div>
  );
}

function Plot({ bars, indicators, colors, hasVolume }: { bars: PriceModel['bars']; indicators: IndicatorSeries[]; colors: Map<string, string>; hasVolume: boolean }) {
  const el = useRef<HTMLDivElement>(null);
  useEffect(() => {
    const host = el.current;
    if (!host) return;
    const { chart, theme, dispose } = makeChart(host, { rightPriceScale: { scaleMargins: { top: 0.05, bottom: 0.3 } } });
    const candles = chart.addSeries(CandlestickSeries, {
      upColor: theme.up,
      downColor: theme.down,
      wickUpColor: theme.up,
      wickDownColor: theme.down,
      borderVisible: false,
    });
    candles.setData(bars.map((b) => ({ time: ts(b.time), open: b.open, high: b.high, low: b.low, close: b.close })));
    if (hasVolume) {
      const volume = chart.addSeries(HistogramSeries, { priceScaleId: 'volume', priceFormat: { type: 'volume' }, lastValueVisible: false, priceLineVisible: false });
      chart.priceScale('volume').applyOptions({ scaleMargins: { top: 0.7, bottom: 0 }, visible: false });
      const up = withAlpha(theme.up, 0.25);
      const down = withAlpha(theme.down, 0.25);
      volume.setData(bars.filter((b) => b.volume !== undefined).map((b) => ({ time: ts(b.time), value: b.volume!, color: b.close >= b.open ? up : down })));
    }
    let oscillators = false;
    for (const s of indicators) {
      const overlay = isOverlay(s.name);
      oscillators ||= !overlay;
      const line = chart.addSeries(LineSeries, {
        color: colors.get(s.name),
        lineWidth: 1,
        lastValueVisible: false,
        priceLineVisible: false,
        crosshairMarkerVisible: false,
        priceScaleId: overlay ? 'right' : 'indicator',
        title: '',
      });
      line.setData(s.data.map((p) => ({ time: ts(p.time), value: p.value })));
    }
    if (oscillators) chart.priceScale('indicator').applyOptions({ scaleMargins: { top: 0.72, bottom: 0 }, visible: false });
    chart.timeScale().fitContent();
    return dispose;
  }, [bars, indicators, colors, hasVolume]);
  return <div className="vch-plot" ref={el} data-testid="chart-plot" />;
}

export interface PriceChartViewProps {
  /** A price-chart form of chart data (`bars` or `data`, indicators, `symbol`). */
  payload: unknown;
  /** The pin button, drawn at the right of the header. */
  pin?: ReactNode;
}

export function PriceChartView({ payload, pin }: PriceChartViewProps) {
  const model = useMemo(() => (payload && typeof payload === 'object' ? priceModel(payload as Record<string, unknown>) : null), [payload]);
  const [range, setRange] = useState<RangeKey>(DEFAULT_RANGE);
  const [rawChoice, setChoice] = useState<IndicatorChoice>('all');
  const names = useMemo(() => [...new Set(model?.indicators.map((s) => s.name) ?? [])], [model]);
  const colors = useMemo(() => {
    const all = model?.indicators ?? [];
    const c = seriesColors(all);
    return new Map(all.map((s, i) => [s.name, c[i]]));
  }, [model]);
  const choice = useMemo(() => normaliseChoice(rawChoice, names), [rawChoice, names]);
  const shown = useMemo(() => (model ? applyRange(model, range) : null), [model, range]);
  const visible = useMemo(() => shown?.indicators.filter((s) => isChosen(choice, s.name)) ?? [], [shown, choice]);
  if (!model || !shown) return <div className="vch-note">Chart data could not be drawn.</div>;
  return (
    <div className="vch" data-testid="chart-price">
      <div className="vch-head">
        {model.symbol && <span className="vch-title">{model.symbol}</span>}
        <div className="vch-ranges" role="group" aria-label="Time range filter">
          {RANGES.map((r) => (
            <button key={r} type="button" className="vch-btn" aria-pressed={r === range} onClick={() => setRange(r)}>
              {r}
            </button>
          ))}
        </div>
        {names.length > 0 && <IndicatorFilter names={names} colors={colors} choice={choice} onChange={setChoice} />}
        <span className="vch-spacer" />
        {pin}
      </div>
      <Plot bars={shown.bars} indicators={visible} colors={colors} hasVolume={model.hasVolume} />
    </div>
  );
}

export default PriceChartView;
