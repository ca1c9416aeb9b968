// Shared set-up of the chart library for the answer charts: fixed height, no user scrolling or
// zooming, theme colours, redrawn to the element's width whenever it changes.
import { ColorType, createChart, CrosshairMode, LineStyle, type DeepPartial, type ChartOptions, type IChartApi } from 'lightweight-charts';
import { readChartTheme, type ChartTheme } from './theme';

export const PLOT_HEIGHT = 220;

export function makeChart(el: HTMLElement, extra: DeepPartial<ChartOptions> = {}): { chart: IChartApi; theme: ChartTheme; dispose: () => void } {
  const theme = readChartTheme(el);
  const chart = createChart(el, {
    width: Math.max(1, el.clientWidth),
    height: PLOT_HEIGHT,
    layout: { background: { type: ColorType.Solid, color: 'transparent' }, textColor: theme.text, fontSize: 11, attributionLogo: false },
    grid: { vertLines: { color: theme.grid }, horzLines: { color: theme.grid } },
    handleScroll: false,
    handleScale: false,
    crosshair: {
      mode: CrosshairMode.Normal,
      vertLine: { color: theme.crosshair, style: LineStyle.Dashed, labelBackgroundColor: theme.crosshair },
      horzLine: { color: theme.crosshair, style: LineStyle.Dashed, labelBackgroundColor: theme.crosshair },
    },
    rightPriceScale: { borderColor: theme.grid },
    timeScale: { borderColor: theme.grid },
    ...extra,
  });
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
