// The charts of one answer, one under another; each chart fails on its own without touching
// the rest of the message.
import { Component, memo, useMemo, type ReactNode } from 'react';
import { reportError } from '../../core/reporting';
import { ChartPinButton } from './PinButton';
import { PerformanceView } from './PerformanceView';
import { PriceChartView } from './PriceChartView';
import { AssetComparisonView, CorrelationView } from './TableViews';
import {
  assetComparisonModel,
  chartEntries,
  chartPinKind,
  chartPinTool,
  chartTitle,
  correlationModel,
  performanceModel,
  type ChartEntry,
} from './model';
import './charts.css';

const UNDRAWABLE = 'Chart data could not be drawn.';

class ChartBoundary extends Component<{ children: ReactNode }, { failed: boolean }> {
  override state = { failed: false };
  static getDerivedStateFromError() {
    return { failed: true };
  }
  override componentDidCatch(error: unknown) {
    console.error('[Veko:charts]', error);
    reportError(error, { tags: { feature: 'charts' } });
  }
  override render() {
    return this.state.failed ? <div className="vch-note">{UNDRAWABLE}</div> : this.props.children;
  }
}

function Chart({ entry, messageId }: { entry: ChartEntry; messageId: string | null }) {
  const pin = messageId ? (
    <ChartPinButton
      source={{ messageId, toolName: chartPinTool(entry.index) }}
      title={chartTitle(entry)}
      kind={chartPinKind(entry)}
      payload={entry.payload}
    />
  ) : null;
  switch (entry.view) {
    case 'price':
      return <PriceChartView payload={entry.payload} pin={pin} />;
    case 'correlation': {
      const model = correlationModel(entry.payload);
      return model ? <CorrelationView model={model} pin={pin} /> : <div className="vch-note">{UNDRAWABLE}</div>;
    }
    case 'assetComparison': {
      const model = assetComparisonModel(entry.payload);
      return model ? <AssetComparisonView model={model} pin={pin} /> : <div className="vch-note">{UNDRAWABLE}</div>;
    }
    case 'performance': {
      const series = performanceModel(entry.payload);
      const title = typeof entry.payload.title === 'string' ? entry.payload.title : undefined;
      return series.length ? <PerformanceView series={series} title={title} pin={pin} /> : <div className="vch-note">{UNDRAWABLE}</div>;
    }
  }
}

export interface AnswerChartsProps {
  chartData: unknown;
  /** The answer's id; without one (still streaming) the charts offer no pin. */
  messageId: string | null;
}

/** Redrawn only when the chart data or the pin identity changes, never per streamed token. */
export const AnswerCharts = memo(function AnswerCharts({ chartData, messageId }: AnswerChartsProps) {
  const entries = useMemo(() => chartEntries(chartData), [chartData]);
  if (!entries.length) return null;
  return (
    <div className="vch-list" data-testid="answer-charts">
      {entries.map((e) => (
        <ChartBoundary key={e.index}>
          <Chart entry={e} messageId={messageId} />
        </ChartBoundary>
      ))}
    </div>
  );
});

export default AnswerCharts;
