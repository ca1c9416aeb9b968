// What the rest of the interface uses of the charts. Everything here loads on first use, so the
// chart library never weighs on the entry module.
import { createElement, lazy, Suspense, type ComponentType } from 'react';
import type { AnswerChartsProps } from './AnswerCharts';
import type { PriceChartViewProps } from './PriceChartView';

export type { AnswerChartsProps, PriceChartViewProps };
export { chartEntries, viewOf } from './model';

export const loadPriceChartView = () => import('./PriceChartView');

const LazyAnswerCharts = lazy(() => import('./AnswerCharts'));
const LazyPriceChart = lazy(async () => {
  await import('./charts.css');
  return loadPriceChartView();
});

function withSuspense<P extends object>(Inner: ComponentType<P>, name: string): ComponentType<P> {
  const Host = (props: P) => createElement(Suspense, { fallback: null }, createElement(Inner, props));
  Host.displayName = name;
  return Host;
}

/** The charts of an answer's chart data. */
export const AnswerCharts = withSuspense<AnswerChartsProps>(LazyAnswerCharts, 'AnswerCharts');

/**
 * A price chart (candlesticks, volume, indicators, time range) from the price-chart form of
 * chart data; the dashboard draws chart pins with it.
 */
export const PriceChartView = withSuspense<PriceChartViewProps>(LazyPriceChart, 'PriceChartView');
