// Which category and icon a tool's reads belong to.
import type { ActivityIcon, ToolCategory } from './types';
import { ACTIVITY_ICONS } from './types';

export interface CategoryEntry {
  category: ToolCategory;
  icon: ActivityIcon;
}

const TABLE: Array<[string[], ToolCategory, ActivityIcon]> = [
  [['get_realtime_price', 'get_crypto_price', 'get_forex_quote', 'get_commodity_price', 'get_stock_movers', 'get_crypto_movers'], 'PRICE', 'activity'],
  [['get_technical_summary'], 'TECHNICALS', 'chart-line'],
  [['get_stock_fundamentals', 'calculate_metrics', 'get_analyst_ratings'], 'FUNDAMENTALS', 'file-text'],
  [['get_earnings_history', 'get_earnings_calendar'], 'EARNINGS', 'calendar'],
  [['get_company_news', 'get_market_news', 'get_news_sentiment', 'crawl_news_site', 'fetch_article_detail'], 'NEWS', 'newspaper'],
  [['xai_web_search'], 'NEWS', 'globe'],
  [['xai_x_search'], 'NEWS', 'search'],
  [['get_unusual_options_activity', 'get_gamma_exposure', 'get_options_chain'], 'OPTIONS_FLOW', 'layers'],
  [['get_options_flow_summary', 'get_dark_pool_prints'], 'DARK_POOLS', 'eye-off'],
  [['get_insider_trades'], 'INSIDERS', 'user-check'],
  [['get_politician_trades', 'get_congress_trades'], 'CONGRESS', 'landmark'],
  [['search_sec_filings'], 'SEC', 'folder'],
  [['get_macro_indicators', 'get_macro_indicator'], 'MACRO', 'globe'],
  [['screen_stocks', 'screen_stocks_by_fundamentals', 'screen_stocks_global'], 'SCREEN', 'filter'],
  [['get_portfolio_holdings', 'get_portfolio_performance'], 'PORTFOLIO', 'briefcase'],
];

const BY_TOOL = new Map<string, CategoryEntry>();
for (const [tools, category, icon] of TABLE) for (const t of tools) BY_TOOL.set(t, { category, icon });

// Names outside the table: the first pattern that matches wins.
const PATTERNS: Array<[RegExp, ToolCategory, ActivityIcon]> = [
  [/_(rsi|ema|sma|macd|bbands|atr|stochastic)$/, 'TECHNICALS', 'chart-line'],
  [/_(historical|intraday)$/, 'TECHNICALS', 'chart-line'],
  [/_metrics$/, 'FUNDAMENTALS', 'file-text'],
  [/^get_.*_(price|quote)$/, 'PRICE', 'activity'],
  [/news|sentiment|article/, 'NEWS', 'newspaper'],
  [/^compare_/, 'TECHNICALS', 'chart-line'],
  [/^search_/, 'GENERIC', 'search'],
];

export function toolCategory(tool: string | undefined): CategoryEntry {
  const name = tool ?? '';
  const hit = BY_TOOL.get(name);
  if (hit) return hit;
  for (const [re, category, icon] of PATTERNS) if (re.test(name)) return { category, icon };
  return { category: 'GENERIC', icon: 'activity' };
}

const KNOWN_ICONS = new Set<string>(ACTIVITY_ICONS);
/** The icon the rail draws for a name; unknown names draw "activity". */
export function iconName(icon: string | undefined): ActivityIcon {
  return icon && KNOWN_ICONS.has(icon) ? (icon as ActivityIcon) : 'activity';
}
