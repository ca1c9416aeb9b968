// Candlesticks with a volume histogram, fitted to their box, without scrolling or zooming.
// Loaded on demand: the charting library stays out of the panel's first paint.
import { CandlestickSeries, createChart, HistogramSeries, type IChartApi, type ISeriesApi, type UTCTimestamp } from 'lightweight-charts';
import { chartOptions } from '../../shared/chartKit/chart';
import { readChartTheme, withAlpha, type ChartTheme } from '../../shared/chartKit/theme';
import type { Bar } from '../../shared/bars/bar';
import { orderedBars } from './bars';

export interface CandleChart {
  chart: IChartApi;
  candles: ISeriesApi<'Candlestick'>;
  theme: ChartTheme;
  setBars(bars: readonly Bar[]): void;
  dispose(): void;
}

export interface CandleOptions {
  /** Share of the height the volume histogram takes at the bottom. */
  volumeShare: number;
  /** Fixed height in pixels; the box's own size otherwise. */
  height?: number;
}

export const ts = (t: number) => t as UTCTimestamp;

export function drawCandles(el: HTMLElement, opts: CandleOptions): CandleChart {
  const theme = readChartTheme(el);
  const chart = createChart(
    el,
    chartOptions(theme, {
      autoSize: opts.height === undefined,
      width: Math.max(1, el.clientWidth),
      height: opts.height ?? Math.max(1, el.clientHeight),
      rightPriceScale: { scaleMargins: { top: 0.08, bottom: opts.volumeShare + 0.02 } },
      timeScale: { fixLeftEdge: true, fixRightEdge: true },
    }),
  );
  const candles = chart.addSeries(CandlestickSeries, {
    upColor: theme.up,
    downColor: theme.down,
    wickUpColor: theme.up,
    wickDownColor: theme.down,
    borderVisible: false,
  });
  const volume = chart.addSeries(HistogramSeries, { priceScaleId: '', priceFormat: { type: 'volume' }, lastValueVisible: false, priceLineVisible: false });
  volume.priceScale().applyOptions({ scaleMargins: { top: 1 - opts.volumeShare, bottom: 0 } });

  let resize: ResizeObserver | null = null;
  if (opts.height !== undefined && typeof ResizeObserver !== 'undefined') {
    resize = new ResizeObserver(() => {
      if (el.clientWidth > 0) chart.applyOptions({ width: el.clientWidth });
      chart.timeScale().fitContent();
    });
    resize.observe(el);
  }

  return {
    chart,
    candles,
    theme,
    setBars(bars) {
      const rows = orderedBars(bars);
      candles.setData(rows.map((b) => ({ time: ts(b.time), open: b.open, high: b.high, low: b.low, close: b.close })));
      volume.setData(
        rows
          .flatMap((b) => (b.volume !== undefined && Number.isFinite(b.volume) && b.volume > 0 ? [{ ...b, volume: b.volume }] : []))
          .map((b) => ({ time: ts(b.time), value: b.volume, color: withAlpha(b.close >= b.open ? theme.up : theme.down, 0.35) })),
      );
      chart.timeScale().fitContent();
    },
    dispose() {
      resize?.disconnect();
      chart.remove();
    },
  };
}
