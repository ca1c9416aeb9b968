// Shared set-up of the chart library: theme colours, no user scrolling or zooming, a dashed
// crosshair. Only lazily loaded views import this, so the library never weighs on the entry.
import { ColorType, createChart, CrosshairMode, LineStyle, type DeepPartial, type ChartOptions, type IChartApi } from 'lightweight-charts';
import { readChartTheme, type ChartTheme } from './theme';

export const PLOT_HEIGHT = 220;

/** The common options with `extra` on top; the two axes merge one level deep so a caller keeps their theme borders. */
export function chartOptions(theme: ChartTheme, extra: DeepPartial<ChartOptions> = {}): DeepPartial<ChartOptions> {
  return {
    layout: { background: { type: ColorType.Solid, color: 'transparent' }, textColor: theme.text, fontSize: 11, attributionLogo: false },
    grid: { vertLines: { color: theme.grid }, horzLines: { color: theme.grid } },
    handleScroll: false,
    handleScale: false,
    crosshair: {
      mode: CrosshairMode.Normal,
      vertLine: { color: theme.crosshair, style: LineStyle.Dashed, labelBackgroundColor: theme.crosshair },
      horzLine: { color: theme.crosshair, style: LineStyle.Dashed, labelBackgroundColor: theme.crosshair },
    },
    ...extra,
    rightPriceScale: { borderColor: theme.grid, ...extra.rightPriceScale },
    timeScale: { borderColor: theme.grid, ...extra.timeScale },
  };
}

/** A fixed-height chart, redrawn to the element's width whenever it changes. */
export function makeChart(el: HTMLElement, extra: DeepPartial<ChartOptions> = {}): { chart: IChartApi; theme: ChartTheme; dispose: () => void } {
  const theme = readChartTheme(el);
  const chart = createChart(el, chartOptions(theme, { width: Math.max(1, el.clientWidth), height: PLOT_HEIGHT, ...extra }));
  let width = el.clientWidth;
  const ro =
    typeof ResizeObserver === 'undefined'
      ? null
      : new ResizeObserver(() => {
          const w = el.clientWidth;
          if (w === width || w <= 0) return;
          width = w;
          chart.applyOptions({ width: w });
          chart.timeScale().fitContent();
        });
  ro?.observe(el);
  return {
    chart,
    theme,
    dispose: () => {
      ro?.disconnect();
      chart.remove();
    },
  };
}
