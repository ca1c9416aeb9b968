// How tool steps read on screen: source names, working phrases, labels and summaries.
import type { ToolStep } from './types';

export type SourceTone = 'blue' | 'gold' | 'cyan' | 'green' | 'purple' | 'red' | 'neutral';
export interface SourceLabelEntry {
  source: string;
  tone: SourceTone;
}

const exact: Array<[string[], string, SourceTone]> = [
  [['get_realtime_price', 'get_realtime_quote'], 'Real-time market data', 'blue'],
  [['get_historical_bars', 'get_chart_data'], 'Historical market data', 'blue'],
  [['get_technical_summary'], 'Technicals engine', 'gold'],
  [['get_market_structure'], 'Market-structure engine', 'gold'],
  [['get_market_summary', 'get_market_overview'], 'Market overview', 'gold'],
  [['get_market_state'], 'Market state', 'blue'],
  [['get_news_for_ticker', 'get_news'], 'News data', 'cyan'],
  [['get_symbol_sentiment', 'get_news_sentiment'], 'Sentiment engine', 'gold'],
  [['get_stock_fundamentals'], 'Fundamentals data', 'blue'],
  [['get_company_overview', 'get_company_profile'], 'Company data', 'blue'],
  [['get_economic_calendar'], 'Economic-calendar data', 'green'],
  [['get_earnings_calendar'], 'Earnings-calendar data', 'blue'],
  [['get_earnings_history'], 'Earnings data', 'blue'],
  [['search_sec_filings', 'get_filing_summary', 'search_filing_content'], 'SEC filings', 'purple'],
  [['get_insider_trades'], 'Insider-filing data', 'purple'],
  [['get_politician_trades'], 'Congressional & insider data', 'purple'],
  [['get_options_flow', 'get_unusual_options'], 'Options-flow data', 'red'],
  [['get_options_chain'], 'Options data', 'blue'],
  [['get_dark_pool'], 'Dark-pool data', 'gold'],
  [['get_yield_curve'], 'Macro data', 'green'],
  [['get_fed_calendar'], 'Fed-calendar data', 'green'],
  [['get_crypto_quote'], 'Crypto market data', 'cyan'],
  [['get_forex_quote'], 'FX market data', 'cyan'],
  [['get_commodity_quote'], 'Commodity market data', 'cyan'],
  [['get_compare_stocks'], 'Compare engine', 'gold'],
  [['get_portfolio_analysis'], 'Portfolio engine', 'gold'],
];

const SOURCE_BY_TOOL = new Map<string, SourceLabelEntry>();
for (const [tools, source, tone] of exact) for (const t of tools) SOURCE_BY_TOOL.set(t, { source, tone });

const SOURCE_PREFIXES: Array<[string, SourceLabelEntry]> = [
  ['get_etherscan_', { source: 'On-chain data', tone: 'gold' }],
  ['get_moralis_', { source: 'On-chain data', tone: 'cyan' }],
  ['get_defillama_', { source: 'On-chain data', tone: 'green' }],
  ['get_finra_', { source: 'Short-interest data', tone: 'gold' }],
  ['get_eia_', { source: 'Energy data', tone: 'green' }],
  ['get_oecd_', { source: 'Macro data', tone: 'green' }],
];

export function sourceLabel(tool: string | undefined): SourceLabelEntry {
  const name = tool ?? '';
  const hit = SOURCE_BY_TOOL.get(name);
  if (hit) return hit;
  for (const [prefix, entry] of SOURCE_PREFIXES) if (name.startsWith(prefix)) return entry;
  return { source: 'Internal', tone: 'neutral' };
}

const PHRASES: Record<string, string> = {
  get_realtime_price: 'Pulling live price',
  get_realtime_quote: 'Reading live quote',
  get_historical_bars: 'Loading price history',
  get_technical_summary: 'Reading technical indicators',
  get_market_structure: 'Mapping market structure',
  get_news_for_ticker: 'Scanning headlines',
  get_news: 'Scanning market news',
  get_symbol_sentiment: 'Gauging sentiment',
  get_news_sentiment: 'Gauging sentiment',
  get_stock_fundamentals: 'Reviewing fundamentals',
  get_company_overview: 'Reading the company file',
  get_company_profile: 'Reading the company profile',
  get_economic_calendar: 'Checking the macro calendar',
  get_earnings_calendar: 'Checking earnings dates',
  get_earnings_history: 'Reading earnings history',
  get_market_summary: 'Reading the broader market',
  get_market_overview: 'Reading the broader market',
  get_market_state: 'Checking market state',
  search_sec_filings: 'Searching SEC filings',
  get_filing_summary: 'Reading SEC filing',
  search_filing_content: 'Searching filing content',
  get_insider_trades: 'Checking insider activity',
  get_politician_trades: 'Checking congressional trades',
  get_options_flow: 'Scanning options flow',
  get_unusual_options: 'Scanning unusual options',
  get_dark_pool: 'Checking dark pool activity',
  get_crypto_quote: 'Pulling crypto price',
  get_forex_quote: 'Pulling forex rate',
  get_commodity_quote: 'Pulling commodity price',
  get_compare_stocks: 'Comparing tickers',
  get_portfolio_analysis: 'Analyzing your portfolio',
  get_chart_data: 'Loading chart data',
  get_yield_curve: 'Reading the yield curve',
  get_fed_calendar: 'Checking the Fed calendar',
  get_options_chain: 'Reading the options chain',
};

export function workingPhrase(step: Pick<ToolStep, 'tool' | 'displayName'>): string {
  const tool = step.tool ?? '';
  const phrase = PHRASES[tool];
  if (phrase) return phrase;
  if (step.displayName && step.displayName.length < 40) return step.displayName;
  return `Reading ${tool.replace(/^(get_|search_)/, '').replace(/_/g, ' ')}`;
}

export const PHRASE_POOLS = {
  connecting: [
    'Analyzing your query',
    'Selecting data sources',
    'Reading the markets',
    'Planning analysis',
    'Connecting to feeds',
    'Preparing tools',
    'Evaluating approach',
    'Gathering context',
  ],
  tools: ['Running analysis', 'Crunching numbers', 'Cross-referencing data', 'Processing signals', 'Evaluating patterns'],
  processing: [
    'Synthesizing results',
    'Building analysis',
    'Connecting the dots',
    'Formatting response',
    'Reviewing findings',
    'Compiling insights',
  ],
  generating: [
    'Writing response',
    'Composing analysis',
    'Connecting findings',
    'Drafting insights',
    'Pulling it together',
    'Structuring the answer',
  ],
} as const;

export type Phase = keyof typeof PHRASE_POOLS;

export function isFailed(step: ToolStep): boolean {
  return step.status === 'failed' || step.status === 'error';
}

export function progressPhase(hasText: boolean, steps: ToolStep[]): Phase {
  if (hasText) return 'generating';
  if (steps.length === 0) return 'connecting';
  if (steps.some((s) => s.status === 'running')) return 'tools';
  return 'processing';
}

const at = <T,>(list: readonly T[], k: number): T => list[((k % list.length) + list.length) % list.length];

export function progressPhrase(phase: Phase, k: number, steps: ToolStep[]): string {
  if (phase === 'connecting') return at(PHRASE_POOLS.connecting, k);
  if (phase === 'tools') {
    const running = steps.filter((s) => s.status === 'running').map(workingPhrase);
    return running.length ? at(running, k) : at(PHRASE_POOLS.tools, k);
  }
  const pool = PHRASE_POOLS[phase];
  const done = steps.filter((s) => s.status === 'completed').map(workingPhrase);
  if (!done.length) return at(pool, k);
  const half = Math.floor(k / 2);
  return k % 2 === 0 ? at(pool, half) : at(done, half);
}

export function elapsedText(ms: number): string {
  const total = Math.floor(ms / 1000);
  if (total < 5) return '';
  if (total < 60) return `${total}s`;
  return `${Math.floor(total / 60)}m ${total % 60}s`;
}

// A preview may end with a marker on a line of its own saying it was cut short.
const TRUNCATION_MARKER = /(?:^|\r?\n)[ \t]*(?:(?:\.\.\.|…)[ \t]*\[truncated:[^\]\n]*\]|\[truncated\]|\[unserializable\])[ \t]*\s*$/i;

export function stripTruncationMarker(preview: string): string {
  return preview.replace(TRUNCATION_MARKER, '');
}

function parsePreview(preview: string | undefined): unknown {
  if (!preview) return undefined;
  try {
    return JSON.parse(stripTruncationMarker(preview));
  } catch {
    return undefined;
  }
}

const LIST_KEYS = ['rows', 'data', 'results', 'bars', 'candles', 'series', 'tiles', 'yields', 'metrics', 'items'];

const count = (n: number, noun: string) => `${n} ${noun}${n === 1 ? '' : 's'}`;

export function resultSummary(step: ToolStep): string {
  if (step.status === 'running') return '…';
  if (isFailed(step)) return 'failed';
  const value = parsePreview(step.output_preview);
  if (Array.isArray(value)) return count(value.length, 'item');
  if (value && typeof value === 'object') {
    const obj = value as Record<string, unknown>;
    for (const key of LIST_KEYS) {
      const list = obj[key];
      if (Array.isArray(list)) {
        const noun = key === 'data' || key === 'results' ? 'row' : key.replace(/s$/, '');
        return count(list.length, noun);
      }
    }
    return count(Object.keys(obj).length, 'field');
  }
  return 'ok';
}

export function assetSummary(step: ToolStep): string {
  const args = step.args ?? {};
  for (const key of ['symbol', 'ticker']) {
    const v = args[key];
    if (typeof v === 'string' && v) return v;
  }
  for (const key of ['symbols', 'tickers']) {
    const v = args[key];
    if (Array.isArray(v) && v.length) {
      const head = v.slice(0, 2).map(String).join(',');
      return v.length > 2 ? `${head}+${v.length - 2}` : head;
    }
  }
  return '';
}

export function chipText(step: ToolStep): string {
  const asset = assetSummary(step);
  return `${step.tool ?? step.displayName ?? ''}${asset ? ` (${asset})` : ''} → ${resultSummary(step)}`;
}

export function stepsSummary(steps: ToolStep[]): string {
  const running = steps.some((s) => s.status === 'running');
  const completed = steps.filter((s) => s.status === 'completed').length;
  const failed = steps.filter(isFailed).length;
  let text: string;
  if (running) text = `Analyzing${steps.length > 1 ? ` (${completed}/${steps.length})` : ''}…`;
  else text = `Analyzed ${count(completed, 'source')}`;
  return failed ? `${text} · ${failed} failed` : text;
}

const LABEL_RULES: Array<[RegExp, string]> = [
  [/^(getting|loading|computing|calculating|searching|analyzing|fetching|processing|checking) /i, ''],
  [/real-time /gi, ''],
  [/technical summary/gi, 'technicals'],
  [/stock market summary/gi, 'market summary'],
  [/news for /gi, ''],
  [/news sentiment/gi, 'sentiment'],
  [/get /gi, ''],
  [/symbol /gi, ''],
  [/financial /gi, ''],
];

export function cleanedLabel(step: ToolStep): string {
  let label = step.displayName || (step.tool ?? '').replace(/_/g, ' ');
  for (const [pattern, replacement] of LABEL_RULES) label = label.replace(pattern, replacement);
  label = label.trim();
  return label.length > 40 ? `${label.slice(0, 39)}…` : label;
}

const HIDDEN_ARGS = new Set(['apiKey', 'token']);

function isEmpty(v: unknown): boolean {
  return v === null || v === undefined || v === '' || (Array.isArray(v) && v.length === 0);
}

export function argumentSummary(args: Record<string, unknown> | undefined): string {
  const parts: string[] = [];
  for (const [key, value] of Object.entries(args ?? {})) {
    if (key.startsWith('_') || HIDDEN_ARGS.has(key) || isEmpty(value)) continue;
    if (Array.isArray(value)) {
      const head = value.slice(0, 4).map(String).join(', ');
      parts.push(`${key}: ${head}${value.length > 4 ? ` +${value.length - 4}` : ''}`);
    } else if (typeof value === 'object') parts.push(`${key}: …`);
    else if (key === 'days') parts.push(`${String(value)}d`);
    else if (key === 'limit') parts.push(`limit ${String(value)}`);
    else if (key === 'symbol' || key === 'ticker') parts.push(String(value));
    else parts.push(`${key}: ${String(value)}`);
  }
  return parts.join(' · ');
}

export type ConfidenceBand = { label: 'High' | 'Medium' | 'Low'; tone: 'green' | 'yellow' | 'red'; percent: number };

export function confidenceBand(confidence: unknown): ConfidenceBand | null {
  if (typeof confidence !== 'number' || !Number.isFinite(confidence)) return null;
  const percent = Math.round(confidence * 100);
  if (confidence >= 0.8) return { label: 'High', tone: 'green', percent };
  if (confidence >= 0.5) return { label: 'Medium', tone: 'yellow', percent };
  return { label: 'Low', tone: 'red', percent };
}

export interface RegionalStock {
  symbol: string;
  name: string;
  shortName?: string;
}

const REGIONAL_TOKEN = /\b\d{3,6}\.[A-Z]{2,5}\b/g;

/** Names regional tickers such as "0700.HK": first time "{name} ({symbol})", then the name alone. */
export function nameRegionalTickers(text: string, stocks: ReadonlyMap<string, RegionalStock>): string {
  if (!stocks.size) return text;
  const seen = new Set<string>();
  return text.replace(REGIONAL_TOKEN, (token) => {
    const hit = stocks.get(token);
    if (!hit) return token;
    const name = hit.shortName || hit.name;
    if (seen.has(token)) return name;
    seen.add(token);
    return `${name} (${token})`;
  });
}
