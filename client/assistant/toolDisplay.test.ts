import { describe, expect, it } from 'vitest';
import {
  argumentSummary,
  assetSummary,
  cleanedLabel,
  confidenceBand,
  elapsedText,
  nameRegionalTickers,
  progressPhase,
  progressPhrase,
  resultSummary,
  sourceLabel,
  stepsSummary,
  stripTruncationMarker,
  workingPhrase,
} from './toolDisplay';
import { buildMarketConfig, regionalStockMap } from '../shared/market/marketConfig';
import type { ToolStep } from './types';

describe('sourceLabel', () => {
  it.each([
    ['get_realtime_quote', 'Real-time market data', 'blue'],
    ['search_filing_content', 'SEC filings', 'purple'],
    ['get_oecd_', 'Macro data', 'green'],
    ['get_etherscan_gas', 'On-chain data', 'gold'],
    ['get_moralis_wallet', 'On-chain data', 'cyan'],
    ['get_defillama_tvl', 'On-chain data', 'green'],
    ['get_finra_short_volume', 'Short-interest data', 'gold'],
    ['get_eia_storage', 'Energy data', 'green'],
    ['get_oecd_cli', 'Macro data', 'green'],
    ['xget_eia_storage', 'Internal', 'neutral'],
    ['', 'Internal', 'neutral'],
  ])('%s', (tool, source, tone) => {
    expect(sourceLabel(tool)).toEqual({ source, tone });
  });
});

describe('truncation markers', () => {
  const json = '{"rows":[' + Array.from({ length: 25 }, (_, i) => i).join(',') + ']}';
  it.each([
    [`${json}\n...[truncated: 4000 more chars]`],
    [`${json}\n... [truncated: cut at 8 KB]`],
    [`${json}\n[truncated]`],
    [`${json}\n[TRUNCATED]  `],
    [`${json}\n[unserializable]`],
  ])('removes the marker line and still summarises: %s', (preview) => {
    expect(stripTruncationMarker(preview)).toBe(json);
    expect(resultSummary({ tool: 't', status: 'completed', output_preview: preview })).toBe('25 rows');
  });

  it('keeps marker-like text that is not on a last line of its own', () => {
    expect(stripTruncationMarker('{"a":"[truncated]"}')).toBe('{"a":"[truncated]"}');
  });
});

describe('resultSummary', () => {
  const done = (preview?: string): ToolStep => ({ tool: 't', status: 'completed', output_preview: preview });
  it.each([
    [{ tool: 't', status: 'running' }, '…'],
    [{ tool: 't', status: 'failed' }, 'failed'],
    [done(), 'ok'],
    [done('not json'), 'ok'],
    [done('[1,2,3]'), '3 items'],
    [done('[1]'), '1 item'],
    [done('{"data":[1,2]}'), '2 rows'],
    [done('{"results":[1]}'), '1 row'],
    [done('{"bars":[1,2,3]}'), '3 bars'],
    [done('{"candles":[1]}'), '1 candle'],
    [done('{"meta":{},"items":[1,2]}'), '2 items'],
    [done('{"a":1,"b":2}'), '2 fields'],
    [done('{"a":1}'), '1 field'],
    [done('42'), 'ok'],
  ] as Array<[ToolStep, string]>)('%j', (step, want) => {
    expect(resultSummary(step)).toBe(want);
  });
});

describe('labels and summaries', () => {
  it.each([
    [{ displayName: 'Getting real-time price' }, 'price'],
    [{ displayName: 'Loading technical summary for AAPL' }, 'technicals for AAPL'],
    [{ tool: 'get_news_sentiment' }, 'sentiment'],
    [{ displayName: 'Fetching stock market summary' }, 'market summary'],
    [{ tool: 'get_symbol_sentiment' }, 'sentiment'],
    [{ displayName: 'Checking financial statements' }, 'statements'],
    [{ displayName: 'x'.repeat(45) }, 'x'.repeat(39) + '…'],
  ] as Array<[ToolStep, string]>)('cleanedLabel %j', (step, want) => {
    expect(cleanedLabel(step)).toBe(want);
  });

  it('argument summary hides secrets and shapes each kind', () => {
    expect(
      argumentSummary({
        symbol: 'AAPL',
        apiKey: 'sk-secret',
        token: 'tok',
        _internal: 1,
        days: 30,
        limit: 5,
        tickers: ['A', 'B', 'C', 'D', 'E', 'F'],
        empty: '',
        none: [],
        opts: { a: 1 },
        interval: '1d',
      }),
    ).toBe('AAPL · 30d · limit 5 · tickers: A, B, C, D +2 · opts: … · interval: 1d');
  });

  it.each([
    [{ symbol: 'AAPL' }, 'AAPL'],
    [{ ticker: 'MSFT' }, 'MSFT'],
    [{ symbols: ['A', 'B'] }, 'A,B'],
    [{ tickers: ['A', 'B', 'C', 'D'] }, 'A,B+2'],
    [{}, ''],
  ])('assetSummary %j', (args, want) => {
    expect(assetSummary({ tool: 't', args })).toBe(want);
  });

  it('steps summary while running, after, and with failures', () => {
    const r: ToolStep = { tool: 'a', status: 'running' };
    const c: ToolStep = { tool: 'b', status: 'completed' };
    const f: ToolStep = { tool: 'c', status: 'failed' };
    expect(stepsSummary([r])).toBe('Analyzing…');
    expect(stepsSummary([c, r, c])).toBe('Analyzing (2/3)…');
    expect(stepsSummary([c])).toBe('Analyzed 1 source');
    expect(stepsSummary([c, c, f])).toBe('Analyzed 2 sources · 1 failed');
  });

  it('working phrases fall back to the display name, then to the tool name', () => {
    expect(workingPhrase({ tool: 'get_news' })).toBe('Scanning market news');
    expect(workingPhrase({ tool: 'get_x', displayName: 'Short label' })).toBe('Short label');
    expect(workingPhrase({ tool: 'search_patent_db', displayName: 'y'.repeat(40) })).toBe('Reading patent db');
  });

  it('progress phase and phrase rotation', () => {
    const running: ToolStep = { tool: 'get_news', status: 'running' };
    const done: ToolStep = { tool: 'get_realtime_price', status: 'completed' };
    expect(progressPhase(false, [])).toBe('connecting');
    expect(progressPhase(false, [running, done])).toBe('tools');
    expect(progressPhase(false, [done])).toBe('processing');
    expect(progressPhase(true, [running])).toBe('generating');
    expect(progressPhrase('connecting', 9, [])).toBe('Selecting data sources');
    expect(progressPhrase('tools', 3, [running, done])).toBe('Scanning market news');
    expect(progressPhrase('tools', 1, [done])).toBe('Crunching numbers');
    expect(progressPhrase('generating', 2, [done])).toBe('Composing analysis');
    expect(progressPhrase('generating', 3, [done])).toBe('Pulling live price');
    expect(progressPhrase('processing', 1, [])).toBe('Building analysis');
  });

  it.each([
    [4_999, ''],
    [5_000, '5s'],
    [59_999, '59s'],
    [125_000, '2m 5s'],
  ])('elapsed %d ms', (ms, want) => {
    expect(elapsedText(ms)).toBe(want);
  });

  it.each([
    [0.8, { label: 'High', tone: 'green', percent: 80 }],
    [0.5, { label: 'Medium', tone: 'yellow', percent: 50 }],
    [0.494, { label: 'Low', tone: 'red', percent: 49 }],
    ['0.9', null],
  ])('confidence %s', (c, want) => {
    expect(confidenceBand(c)).toEqual(want);
  });

  it('names regional tickers once in full, then by name', () => {
    const stocks = new Map([
      ['0700.HK', { symbol: '0700.HK', name: 'Tencent Holdings Ltd', shortName: 'Tencent' }],
      ['7203.T', { symbol: '7203.T', name: 'Toyota Motor' }],
    ]);
    expect(nameRegionalTickers('0700.HK rose; 0700.HK and 7203.T, 9999.HK, 12.HK', stocks)).toBe(
      'Tencent (0700.HK) rose; Tencent and 7203.T, 9999.HK, 12.HK',
    );
  });
});

describe('regional names from the market configuration', () => {
  it('names a ticker the configuration lists, by its short name after the first mention', () => {
    const config = buildMarketConfig({
      regionalStocks: {
        EU: [{ symbol: 'SAP.XETRA', name: 'SAP SE' }],
        ASIA: [
          { symbol: '0700.HK', name: 'Tencent Holdings', shortName: 'Tencent' },
          { symbol: 'SAP.XETRA', name: 'Not this one' },
        ],
      },
    });
    const map = regionalStockMap(config);
    expect(nameRegionalTickers('Buy 0700.HK and 0700.HK', map)).toBe('Buy Tencent (0700.HK) and Tencent');
  });
});
