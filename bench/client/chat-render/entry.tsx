// In-page part of the answer-rendering benchmark: the chat's block-wise renderer (with and
// without the fade-in of new words, and with a price chart in the answer) against a renderer
// that parses and cleans the whole Markdown on every token.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { AnswerCharts } from '../../../client/assistant/charts/AnswerCharts';
import { renderMarkdown } from '../../../client/assistant/render/markdown';
import { WordFade } from '../../../client/assistant/render/wordFade';
import { MarkdownBlocks } from '../../../client/assistant/ui/MarkdownView';

/** A technical answer's chart as the analyst sends it: 120 daily bars with volume, SMA, Bollinger bands and MACD. */
function priceChart() {
  const bars = [];
  const line = (f: (i: number) => number) => Array.from({ length: 120 }, (_, i) => ({ time: 1_700_000_000 + i * 86400, value: f(i) }));
  let close = 100;
  for (let i = 0; i < 120; i++) {
    const open = close;
    close = open * (1 + Math.sin(i * 1.7) * 0.02);
    bars.push({ time: 1_700_000_000 + i * 86400, open, high: Math.max(open, close) * 1.01, low: Math.min(open, close) * 0.99, close, volume: 1e6 + (i % 7) * 2e5 });
  }
  return {
    type: 'price',
    symbol: 'NVDA',
    bars,
    indicators: [
      { type: 'sma', name: 'SMA 50', label: 'SMA 50', data: line((i) => 100 + i * 0.1) },
      { type: 'bbands', name: 'BBands', label: 'BBands (20, 2)', data: line(() => 100), upperBand: line(() => 105), lowerBand: line(() => 95) },
      { type: 'macd', name: 'MACD', label: 'MACD (12, 26, 9)', data: line((i) => Math.sin(i / 5)), signal: line((i) => Math.sin(i / 6)), histogram: line((i) => Math.sin(i / 5) - Math.sin(i / 6)) },
    ],
  };
}
const CHART = priceChart();

function Whole({ text }: { text: string }) {
  return <div className="vc-markdown" dangerouslySetInnerHTML={{ __html: renderMarkdown(text) }} />;
}

/**
 * Streams `answer` in `token`-character pieces and returns the time of each piece in ms.
 * With `every` > 1 only every n-th piece is drawn (the whole-text renderer is too slow to
 * draw them all); the caller scales the sum.
 */
function run(kind: 'blocks' | 'fade' | 'whole' | 'chart', answer: string, token: number, every = 1): number[] {
  const host = document.createElement('div');
  host.style.width = '420px';
  document.body.appendChild(host);
  const root = createRoot(host);
  const times: number[] = [];
  const fade = kind === 'fade' || kind === 'chart' ? new WordFade() : null;
  for (let i = 0, n = token; n < answer.length + token; i++, n += token) {
    if (i % every !== 0 && n < answer.length) continue;
    const text = answer.slice(0, Math.min(n, answer.length));
    const live = n < answer.length;
    const t0 = performance.now();
    flushSync(() =>
      root.render(
        kind === 'whole' ? (
          <Whole text={text} />
        ) : kind === 'chart' ? (
          // As in a message: the text, then the chart drawn from data that no longer changes.
          <>
            <MarkdownBlocks text={text} live={live} fade={fade} />
            <AnswerCharts chartData={CHART} messageId={null} />
          </>
        ) : (
          <MarkdownBlocks text={text} live={live} fade={fade} />
        ),
      ),
    );
    void host.offsetHeight; // include style and layout
    times.push(performance.now() - t0);
  }
  root.unmount();
  host.remove();
  return times;
}

(window as unknown as { benchRun: typeof run }).benchRun = run;
