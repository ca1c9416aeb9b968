import { describe, expect, it, vi } from 'vitest';
import type { PanelCacheEntry } from '../asset/types';
import { HEADER_ANALYSES, recommendedFor } from './catalogue';
import { buildPrompt } from './prompts';
import { runAnalysis, type AnalysisTargets } from './run';
import { buildOnScreenSummary } from './summary';

describe('prompt', () => {
  it.each([
    ['technical', 'CRYPTO', '[Context: BTC (CRYPTO)]'],
    ['fundamentals', 'CRYPTO', '[Context: BTC (STOCK)]'],
    ['valuation', 'FOREX', '[Context: BTC (STOCK)]'],
    ['earnings', 'COMMODITY', '[Context: BTC (STOCK)]'],
    ['analyst-consensus', 'CRYPTO', '[Context: BTC (STOCK)]'],
    ['order-flow', 'STOCK', '[Context: BTC (CRYPTO)]'],
    ['crypto-market', 'STOCK', '[Context: BTC (CRYPTO)]'],
    ['forex-macro', 'COMMODITY', '[Context: BTC (FOREX)]'],
    ['supply-demand', 'STOCK', '[Context: BTC (COMMODITY)]'],
    ['risk', 'FOREX', '[Context: BTC (FOREX)]'],
  ] as const)('%s on a %s names the kind the analysis is about', (id, kind, line) => {
    expect(buildPrompt(id, 'BTC', kind).split('\n')[0]).toBe(line);
  });

  it('writes the technical prompt word for word', () => {
    expect(buildPrompt('technical', 'NVDA', 'STOCK')).toBe(
      [
        '[Context: NVDA (STOCK)]',
        '',
        'Using current market data and technical indicators, provide a professional technical analysis for NVDA.',
        '',
        'Cover these areas:',
        '1. **Trend Structure** — Primary trend (weekly), secondary trend (daily), whether price is trending or range-bound',
        '2. **Key Levels** — Exact support/resistance prices, with reasoning (prior pivots, Fibonacci, volume profile)',
        '3. **Momentum** — RSI(14) reading and divergence status, MACD crossover state and histogram momentum',
        '4. **Moving Averages** — 20/50/200 SMA positioning, golden/death cross status, price distance from key MAs',
        '5. **Volume** — Volume trend relative to 20-day average, any volume climax or divergence',
        '6. **Bollinger Band** — Squeeze/expansion state, %B position',
        '',
        'End with: **Directional Bias** (Bullish/Bearish/Neutral), **Key Level to Watch** (the single most important price), and **Invalidation Level** (where the thesis breaks).',
      ].join('\n'),
    );
  });

  it('heads trading setups and overviews their own way, topics in their fixed order', () => {
    const setup = buildPrompt('trading-setup', 'AAPL', 'STOCK');
    expect(setup).toContain('\n\nStructure the setup as follows:\n1. **Trade Type** — ');
    expect([...setup.matchAll(/\*\*([^*]+)\*\* — /g)].map((m) => m[1])).toEqual([
      'Trade Type', 'Directional Bias', 'Entry Zone', 'Stop-Loss', 'Targets', 'Risk/Reward', 'Position Sizing', 'Key Conditions',
    ]);
    // An identifier the catalogue lacks asks for the overview.
    const unknown = buildPrompt('astrology', 'AAPL', 'STOCK');
    expect(unknown).toBe(buildPrompt('overview', 'AAPL', 'STOCK'));
    expect(unknown).toContain('provide a comprehensive overview analysis for AAPL.\n\nCover the most critical aspects:\n1. **Price Action**');
  });
});

describe('menus', () => {
  it.each([
    ['valuation', ['valuation', 'fundamentals', 'risk', 'overview']],
    ['trading-setup', ['trading-setup', 'technical', 'risk', 'market-context', 'overview']],
    ['supply-demand', ['supply-demand', 'trading-setup', 'risk', 'technical', 'overview']],
    ['order-flow', ['order-flow', 'trading-setup', 'risk', 'overview']],
    // Not in the table: itself, then the overview.
    ['risk', ['risk', 'overview']],
    ['market-context', ['market-context', 'overview']],
    ['overview', ['overview']],
    ['not-an-analysis', ['overview']],
  ])('a %s section recommends %j', (section, expected) => {
    expect(recommendedFor(section)).toEqual(expected);
  });

  it('offers a forex pair its own analyses in order', () => {
    expect(HEADER_ANALYSES.FOREX).toEqual(['overview', 'technical', 'market-structure', 'forex-macro', 'trading-setup', 'risk', 'performance']);
  });
});

const T0 = Date.UTC(2026, 11, 16, 14, 30, 0);

function entry(over: Partial<PanelCacheEntry> = {}): PanelCacheEntry {
  return {
    quote: {
      symbol: 'NVDA', price: 1234.5, change: 12.1, changePercent: 0.987, volume: 45_678_901, week52High: 1500, week52Low: 410.25,
      timestamp: T0, currency: 'USD',
    },
    bars: [],
    technicalSummary: {
      rsi: { value: 61.26, interpretation: 'bullish' },
      sma: { sma20: 1201.5, sma50: 1150, sma200: 980.123 },
      macd: { value: 12.34567, signal: 10.1, histogram: -0.00004, interpretation: 'bullish' },
      bbands: { upper: 1290, middle: 1200.5, lower: 1111, position: 'above_upper' },
    },
    fundamentals: { keyStats: { marketCap: 3_040_000_000_000, peRatio: 64.37, dividendYield: 0.03 } },
    fetchedAt: T0,
    ...over,
  };
}

const CLOSING =
  'The user is looking at the values above right now. Any numeric claim you make about price, RSI, SMAs, MACD or Bollinger Bands MUST match these values. Do not contradict on-screen state. If a tool returns conflicting data, surface the conflict explicitly.';

describe('on-screen summary', () => {
  it('writes the quote, technical and fundamentals lines', () => {
    expect(buildOnScreenSummary(entry(), 'NVDA', 'STOCK', { now: T0 + 4_400 })).toBe(
      [
        "[ON_SCREEN STATE for NVDA (STOCK) — verified live data from the user's terminal, fetched 2026-12-16T14:30:00.000Z (4s ago)]",
        '- Price: $1,234.50 (+0.99%), vol 45.68M',
        '- 52W range: 410.25 – 1,500.00',
        '- RSI(14): 61.3 (bullish)',
        '- SMAs: 20=1,201.50, 50=1,150.00, 200=980.12 (aligned up)',
        '- MACD(12,26,9): 12.3457 / Signal 10.1000 / Histogram -0.0000 (bullish)',
        '- Bollinger(20): Lower 1,111.00, Middle 1,200.50, Upper 1,290.00 (above upper)',
        '- Fundamentals: MCap 3040.00B, P/E 64.4, Yield 0.03%',
        CLOSING,
      ].join('\n'),
    );
  });

  it('omits every line whose data is missing', () => {
    const e = entry({
      quote: { symbol: 'BTC', price: 97000, change: 0, changePercent: -1.5, volume: 0, timestamp: T0 },
      technicalSummary: {
        rsi: { interpretation: 'neutral' },
        sma: { sma20: 0, sma50: 95000, sma200: 99000 },
        macd: { value: 1, histogram: 2 },
        bbands: { upper: 1, middle: 2, lower: 3, position: 'inside' },
      },
    });
    // A crypto has no fundamentals line even when the entry holds key statistics.
    expect(buildOnScreenSummary(e, 'BTC', 'CRYPTO', { now: T0 })?.split('\n').slice(1, -1)).toEqual([
      '- Price: $97,000.00 (-1.50%)',
      '- SMAs: 50=95,000.00, 200=99,000.00',
      '- Bollinger(20): Lower 3.00, Middle 2.00, Upper 1.00 (within bands)',
    ]);
  });

  it.each([
    ['no entry', null],
    ['an entry without a quote', entry({ quote: null })],
    ['a quote without a price and nothing else', entry({ quote: { symbol: 'X', price: 0, change: 0, changePercent: NaN, volume: 0, timestamp: 0 }, technicalSummary: {}, fundamentals: null })],
  ])('is left out for %s', (_name, e) => {
    expect(buildOnScreenSummary(e, 'NVDA', 'STOCK', { now: T0 })).toBeNull();
  });

  it('still uses an entry past the cache lifetime, with its true age', () => {
    const text = buildOnScreenSummary(entry(), 'NVDA', 'STOCK', { now: T0 + 185_600 });
    expect(text?.split('\n')[0]).toContain('fetched 2026-12-16T14:30:00.000Z (186s ago)]');
  });

  it('shows the yield as the key statistics do', () => {
    const text = buildOnScreenSummary(entry(), 'NVDA', 'STOCK', { now: T0, yieldPercent: (v) => v * 100 });
    expect(text).toContain('- Fundamentals: MCap 3040.00B, P/E 64.4, Yield 3.00%');
  });
});

describe('running an analysis', () => {
  function targets(chatCollapsed: boolean, cached: PanelCacheEntry | null) {
    const calls: string[] = [];
    const t: AnalysisTargets = {
      chat: {
        newTab: () => void calls.push('newTab'),
        addContext: (a) => void calls.push(`context ${a.symbol} ${a.type} ${a.name}`),
        sendMessage: vi.fn(async () => void calls.push('send')),
      },
      layout: { chatCollapsed, toggleChat: () => void calls.push('toggleChat') },
      newestEntry: (s) => (s === 'NVDA' ? cached : null),
      now: () => T0 + 2000,
      label: (id) => (id === 'valuation' ? 'Valuation Analysis' : id),
    };
    return { t, calls };
  }

  it('opens the chat, a new tab with the asset, and sends the summary before the prompt', async () => {
    const { t, calls } = targets(true, entry());
    await runAnalysis({ symbol: 'NVDA', type: 'STOCK', name: 'NVDA', analysis: 'valuation' }, t);
    expect(calls).toEqual(['toggleChat', 'newTab', 'context NVDA STOCK NVDA', 'send']);
    const [shown, label, content] = vi.mocked(t.chat.sendMessage).mock.calls[0];
    expect([shown, label]).toEqual(['Valuation Analysis - NVDA', 'Valuation Analysis - NVDA']);
    const summary = buildOnScreenSummary(entry(), 'NVDA', 'STOCK', { now: T0 + 2000 });
    expect(content).toBe(`${summary}\n\n${buildPrompt('valuation', 'NVDA', 'STOCK')}`);
  });

  it('sends the prompt alone when nothing is cached, and leaves an open chat open', async () => {
    const { t, calls } = targets(false, null);
    await runAnalysis({ symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA Corp', analysis: 'bogus' }, t);
    expect(calls).toEqual(['newTab', 'context NVDA STOCK NVIDIA Corp', 'send']);
    expect(vi.mocked(t.chat.sendMessage).mock.calls[0]).toEqual(['overview - NVDA', 'overview - NVDA', buildPrompt('overview', 'NVDA', 'STOCK')]);
  });
});
