import { describe, expect, it } from 'vitest';
import { toolCategory } from './categories';
import { FEED_LIMIT, identityKey, liveItemFromStep, mergeItems } from './feed';
import { redactVendors } from './redact';
import type { ActivityItem } from './types';

const T0 = Date.parse('2026-03-02T10:00:00.000Z');
const at = (s: number) => new Date(T0 + s * 1000).toISOString();

function recorded(id: string, s: number, extra: Partial<ActivityItem> = {}): ActivityItem {
  return { id, source: 'chat', kind: 'reading', category: 'PRICE', icon: 'activity', verb: 'Fetching price', status: 'done', occurredAt: at(s), seen: false, ...extra };
}

const live = (call: string, status: string, s: number) =>
  liveItemFromStep({ tool: 'get_realtime_price', displayName: 'Fetching price · AAPL', status, toolCallId: call, args: { symbol: 'aapl' } }, T0 + s * 1000);

describe('live items from tool steps', () => {
  it('fills every field the rail reads', () => {
    expect(live('c1', 'running', 5)).toEqual({
      id: 'live:c1',
      source: 'chat',
      kind: 'reading',
      category: 'PRICE',
      icon: 'activity',
      ticker: 'AAPL',
      verb: 'Fetching price · AAPL',
      status: 'running',
      occurredAt: at(5),
      seen: true,
      toolCallId: 'c1',
    });
  });

  it.each([
    ['no call id: the tool names it', { tool: 'get_news', status: 'completed' }, { id: 'live:get_news', status: 'done', verb: 'Analyzing market data' }],
    ['ticker from symbols, cut to 32', { tool: 'x', args: { symbols: ['b'.repeat(40), 'c'] } }, { ticker: 'B'.repeat(32) }],
    ['ticker from tickers', { tool: 'x', args: { tickers: ['msft'] } }, { ticker: 'MSFT' }],
    ['vendor in the display name', { tool: 'x', displayName: 'Reading Unusual Whales flow' }, { verb: 'Reading options-flow data flow' }],
    ['failed step', { tool: 'x', status: 'failed' }, { status: 'failed' }],
    ['what the tool returned', { tool: 'x', output_preview: '{"price": 1}' }, { outputPreview: '{"price": 1}' }],
  ])('%s', (_name, step, expected) => {
    expect(liveItemFromStep(step, T0)).toMatchObject(expected);
  });
});

describe('merging live and recorded items', () => {
  const ids = (items: ActivityItem[]) => items.map((i) => `${i.id}:${i.status}`);

  it('a running step then its completion leave one item, done', () => {
    const items = mergeItems(mergeItems([], [live('c1', 'running', 1)]), [live('c1', 'completed', 3)]);
    expect(ids(items)).toEqual(['live:c1:done']);
    expect(items[0].occurredAt).toBe(at(1));
  });

  it('the recorded item replaces the live one but keeps its time and seen flag', () => {
    const server = recorded('act_9', 40, { toolCallId: 'c1', verb: 'Fetched price', outputPreview: '{}' });
    const items = mergeItems([live('c1', 'completed', 2)], [server]);
    expect(items).toEqual([{ ...server, occurredAt: at(2), seen: true }]);
    // A page that repeats the same record changes nothing further.
    expect(mergeItems(items, [server])).toEqual(items);
  });

  it('a live step arriving after its record only updates the status', () => {
    const server = recorded('act_9', 40, { toolCallId: 'c1' });
    const items = mergeItems([server], [live('c1', 'running', 50)]);
    expect(items).toEqual([{ ...server, status: 'running' }]);
  });

  it('two records of one item: incoming fields win, the first time stays, seen sticks', () => {
    const first = recorded('act_1', 10, { seen: true, verb: 'old' });
    const again = recorded('act_1', 99, { seen: false, verb: 'new', status: 'vetoed' });
    expect(mergeItems([first], [again])).toEqual([{ ...again, occurredAt: at(10), seen: true }]);
  });

  it('pages in any order give one list, newest first, ties by id descending', () => {
    const pageA = [recorded('act_b', 30), recorded('act_a', 30), recorded('act_c', 20)];
    const pageB = [recorded('act_d', 10), recorded('act_e', 50)];
    const one = mergeItems(mergeItems([], pageA), pageB);
    const other = mergeItems(mergeItems([], pageB), pageA);
    expect(one.map((i) => i.id)).toEqual(['act_e', 'act_b', 'act_a', 'act_c', 'act_d']);
    expect(other).toEqual(one);
  });

  it('times written with and without milliseconds sort by the instant', () => {
    const items = mergeItems([], [recorded('x', 0, { occurredAt: '2026-03-02T10:00:00Z' }), recorded('y', 0, { occurredAt: '2026-03-02T10:00:00.500Z' })]);
    expect(items.map((i) => i.id)).toEqual(['y', 'x']);
  });

  it('keeps the newest 200', () => {
    const many = Array.from({ length: FEED_LIMIT + 5 }, (_, i) => recorded(`act_${String(i).padStart(3, '0')}`, i));
    const items = mergeItems([], many);
    expect(items).toHaveLength(FEED_LIMIT);
    expect(items[0].id).toBe(`act_${FEED_LIMIT + 4}`);
    expect(items.at(-1)!.id).toBe('act_005');
  });

  it('the identity key prefers the tool call', () => {
    expect(identityKey({ id: 'live:x', toolCallId: 'c1' })).toBe('tc:c1');
    expect(identityKey({ id: 'act_1' })).toBe('act_1');
  });
});

describe('redactVendors', () => {
  it.each([
    ['Pulled flow from Unusual Whales', 'Pulled flow from options-flow data'],
    ['UNUSUALWHALES and unusual   whales', 'options-flow data and options-flow data'],
    ['Quiver Quant, QuiverQuant and quiver', 'congressional & insider data, congressional & insider data and congressional & insider data'],
    ['OpenInsider filings', 'insider-filing data filings'],
    ['capitol trades / CapitolTrades', 'congressional-disclosure data / congressional-disclosure data'],
    ['DeFi Llama, defillama, Etherscan, Moralis', 'on-chain data, on-chain data, on-chain data, on-chain data'],
    ['Polygon.io bars, polygon quotes, EODHD, Alpaca, CoinGecko, Massive', 'market data bars, market data quotes, market data, market data, market data, market data'],
    ['Benzinga headline', 'news data headline'],
    ['Financial Modeling Prep and FMP ratios', 'fundamentals data and fundamentals data ratios'],
    ['FINRA short volume; OECD leading index', 'short-interest data short volume; macro data leading index'],
    ['Asked OpenAI, Grok and xAI', 'Asked the AI model, the AI model and the AI model'],
    ['SnapTrade sync', 'the brokerage connection sync'],
    // Whole words only.
    ['fmpx polygons quivering xairport', 'fmpx polygons quivering xairport'],
    ['', ''],
  ])('%s', (input, expected) => {
    expect(redactVendors(input)).toBe(expected);
  });
});

describe('tool categories', () => {
  it.each([
    ['get_realtime_price', 'PRICE', 'activity'],
    ['get_earnings_calendar', 'EARNINGS', 'calendar'],
    ['xai_web_search', 'NEWS', 'globe'],
    ['xai_x_search', 'NEWS', 'search'],
    ['get_dark_pool_prints', 'DARK_POOLS', 'eye-off'],
    ['get_congress_trades', 'CONGRESS', 'landmark'],
    ['search_sec_filings', 'SEC', 'folder'],
    ['screen_stocks_global', 'SCREEN', 'filter'],
    ['get_spy_macd', 'TECHNICALS', 'chart-line'],
    ['load_intraday', 'TECHNICALS', 'chart-line'],
    ['risk_metrics', 'FUNDAMENTALS', 'file-text'],
    ['get_gold_spot_quote', 'PRICE', 'activity'],
    ['get_news', 'NEWS', 'newspaper'],
    ['compare_assets', 'TECHNICALS', 'chart-line'],
    ['search_patents', 'GENERIC', 'search'],
    ['get_historical_bars', 'GENERIC', 'activity'],
    [undefined, 'GENERIC', 'activity'],
  ])('%s', (tool, category, icon) => {
    expect(toolCategory(tool)).toEqual({ category, icon });
  });
});
