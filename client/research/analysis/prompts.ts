// The fixed request the assistant receives for each analysis: a context line naming the
// instrument, one instruction sentence, numbered topics and a closing sentence.
import type { AssetType } from '../asset/types';
import { analysisOf, contextKind, type AnalysisId } from './catalogue';

interface PromptDef {
  instruction: (symbol: string) => string;
  heading?: string;
  topics: readonly (readonly [name: string, description: string])[];
  closing: string;
}

const PROMPTS: Readonly<Record<AnalysisId, PromptDef>> = {
  technical: {
    instruction: (s) => `Using current market data and technical indicators, provide a professional technical analysis for ${s}.`,
    topics: [
      ['Trend Structure', 'Primary trend (weekly), secondary trend (daily), whether price is trending or range-bound'],
      ['Key Levels', 'Exact support/resistance prices, with reasoning (prior pivots, Fibonacci, volume profile)'],
      ['Momentum', 'RSI(14) reading and divergence status, MACD crossover state and histogram momentum'],
      ['Moving Averages', '20/50/200 SMA positioning, golden/death cross status, price distance from key MAs'],
      ['Volume', 'Volume trend relative to 20-day average, any volume climax or divergence'],
      ['Bollinger Band', 'Squeeze/expansion state, %B position'],
    ],
    closing:
      'End with: **Directional Bias** (Bullish/Bearish/Neutral), **Key Level to Watch** (the single most important price), and **Invalidation Level** (where the thesis breaks).',
  },
  'market-structure': {
    instruction: (s) => `Analyze the market structure for ${s} using price action and structural analysis.`,
    topics: [
      ['Trend Structure', 'Sequence of higher highs/higher lows or lower highs/lower lows on the daily and weekly charts'],
      ['Structure Breaks', 'Recent breaks of structure and changes of character, with the price and date of each'],
      ['Fair Value Gaps', 'Unfilled gaps above and below price, their ranges and how far price is from them'],
      ['Key Levels', 'Major swing highs and lows, previous day and week highs and lows that price is likely to react to'],
      ['Structural Bias', 'What the structure implies for direction and which level would change that view'],
    ],
    closing:
      'End by combining the structure with RSI and the moving averages, and present breaks and gaps as observations, not signals.',
  },
  fundamentals: {
    instruction: (s) => `Using the latest financial data, provide a fundamental analysis for ${s}.`,
    topics: [
      ['Growth', 'Revenue and earnings growth over recent quarters and years, and what drives it'],
      ['Profitability', 'Gross, operating and net margins, their trend, and return on equity and invested capital'],
      ['Cash Flow', 'Operating and free cash flow, conversion from net income, capital intensity'],
      ['Balance Sheet', 'Debt levels, liquidity, leverage ratios and refinancing needs'],
      ['Capital Allocation', 'Buybacks, dividends, acquisitions and reinvestment'],
      ['Quality Signals', 'Earnings quality, accruals, dilution and one-off items'],
    ],
    closing: 'End with the main **Red Flags** and **Positive Catalysts**.',
  },
  valuation: {
    instruction: (s) => `Using current financial data and ratios, provide a valuation assessment for ${s}.`,
    topics: [
      ['Relative Valuation', 'P/E, EV/EBITDA, P/S and P/B against the sector median, the 5-year average and 2-3 named peers'],
      ['Growth-Adjusted View', 'PEG and valuation relative to the expected growth rate'],
      ['Fair Value Estimate', 'A fair value range from multiples and a simple discounted cash flow, with the assumptions stated'],
      ['Margin of Safety', 'Distance between the current price and the fair value range'],
    ],
    closing: 'End with a verdict: **Overvalued**, **Fairly Valued** or **Undervalued**.',
  },
  risk: {
    instruction: (s) => `Using current market data and recent news, provide a risk assessment for ${s}.`,
    topics: [
      ['Downside Scenarios', 'Bear case price levels and what would trigger them'],
      ['Volatility Profile', 'Historical and implied volatility, typical daily moves, maximum drawdown'],
      ['Event Risk Calendar', 'Upcoming earnings, policy decisions, data releases and other dated events'],
      ['Sector/Macro Headwinds', 'Pressures from the sector, rates, currency and the economic cycle'],
      ['Concentration Risk', 'Dependence on few products, customers, regions or holders'],
      ['Liquidity Risk', 'Trading volume, spreads and how easily a position can be exited'],
    ],
    closing: 'End with an overall risk rating: **Low**, **Medium**, **High** or **Elevated**.',
  },
  'trading-setup': {
    instruction: (s) => `Using current price data and technical levels, provide an actionable trading setup for ${s}.`,
    heading: 'Structure the setup as follows:',
    topics: [
      ['Trade Type', 'Swing, position or intraday, and why'],
      ['Directional Bias', 'Long, short or stand aside, with the evidence'],
      ['Entry Zone', 'A price range to enter and the condition that confirms it'],
      ['Stop-Loss', 'The exact level and the structural reason for it'],
      ['Targets', 'First and second targets at identifiable levels'],
      ['Risk/Reward', 'The ratio for each target'],
      ['Position Sizing', 'Size for a fixed fraction of the account at risk given the stop distance'],
      ['Key Conditions', 'What must happen, or must not, for the setup to stay valid'],
    ],
    closing: 'If there is no clean setup right now, say so plainly and describe what would create one.',
  },
  'market-context': {
    instruction: (s) =>
      `Using current market data, correlations, and recent news, analyze the broader market context for ${s}.`,
    topics: [
      ['Macro Regime', 'Growth, inflation, rates and liquidity conditions and what they favour'],
      ['Correlation Analysis', 'Correlation with the main indices, its sector, the dollar, rates and commodities'],
      ['Relative Strength', 'Performance against its benchmark and peers over several timeframes'],
      ['Institutional Flow', 'Fund flows, positioning and notable large trades'],
      ['Macro Sensitivity', 'Which macro releases and policy moves move it most'],
      ['Divergences', 'Where it moves against its usual drivers, and what that may mean'],
    ],
    closing: 'End by saying whether the broader context is a **Tailwind** or a **Headwind** right now.',
  },
  earnings: {
    instruction: (s) => `Using the latest earnings data and financials, analyze the earnings picture for ${s}.`,
    topics: [
      ['Recent Results', 'EPS and revenue against estimates for the last quarters'],
      ['Guidance', 'What management guided and how it compares with consensus'],
      ['Estimate Revisions', 'Direction and size of analyst estimate changes'],
      ['Margin Trajectory', 'How margins moved quarter to quarter and why'],
      ['Quality of Beat', 'Whether beats came from operations or from tax, buybacks and one-off items'],
      ['Next Quarter Preview', 'Date, expectations and the numbers that matter most'],
    ],
    closing: 'End with the earnings momentum: **Accelerating**, **Stable**, **Decelerating** or **Deteriorating**.',
  },
  'analyst-consensus': {
    instruction: (s) => `Using current analyst ratings data, analyze the analyst consensus for ${s}.`,
    topics: [
      ['Rating Distribution', 'Buy, hold and sell counts and how they changed'],
      ['Price Target Range', 'Low, mean and high targets against the current price'],
      ['Recent Changes', 'Upgrades, downgrades and target changes, with their reasons'],
      ['Consensus Reliability', 'How well the consensus has tracked this stock in the past'],
      ['Estimate Spread', 'How far apart the estimates are and what that says about uncertainty'],
    ],
    closing: 'End by saying whether the consensus is a useful signal here or mostly noise.',
  },
  'crypto-market': {
    instruction: (s) => `Using current crypto market data and on-chain metrics, analyze the market dynamics for ${s}.`,
    topics: [
      ['Market Position', 'Market cap rank, dominance and share of trading volume'],
      ['Supply Dynamics', 'Circulating and maximum supply, issuance, unlocks and burns'],
      ['Exchange Flows', 'Net flows to and from exchanges and what they suggest'],
      ['Whale Activity', 'Large holder movements and concentration'],
      ['Correlation', 'Correlation with bitcoin, equities and the dollar'],
      ['Network Metrics', 'Active addresses, transactions, fees and other usage signals'],
    ],
    closing: 'End by saying whether the data supports the current price level.',
  },
  'order-flow': {
    instruction: (s) => `Using the current order book data, analyze the order flow for ${s}.`,
    topics: [
      ['Depth Analysis', 'Bid and ask depth near the price and how it is distributed'],
      ['Liquidity Zones', 'Price levels with large resting orders on either side'],
      ['Spread Quality', 'The spread and how stable it is'],
      ['Price Impact', 'How far a large market order would move the price'],
      ['Spoofing/Layering', 'Signs of orders placed to mislead rather than to trade'],
    ],
    closing: 'End with the balance of the book: **Buying Pressure**, **Selling Pressure** or **Balanced**.',
  },
  'forex-macro': {
    instruction: (s) => `Using current exchange rates and macro data, provide a macro analysis for the ${s} currency pair.`,
    topics: [
      ['Rate Differential', 'Policy rates and yields of both currencies and their expected path'],
      ['Central Bank Stance', 'The latest decisions and guidance of both central banks'],
      ['Economic Data', 'Growth, inflation and employment figures that matter for the pair'],
      ['Carry Trade', 'Carry available and whether it is attractive for the volatility'],
      ['Positioning', 'Speculative positioning and how crowded it is'],
      ['Geopolitical', 'Political and geopolitical risks for either currency'],
    ],
    closing: 'End with a 1-3 month bias (**Bullish**, **Bearish** or **Neutral**) and the main driver behind it.',
  },
  performance: {
    instruction: (s) => `Using historical price data and benchmarks, analyze the performance metrics for ${s}.`,
    topics: [
      ['Returns', 'Returns over 1 week, 1 month, 3 months, year to date and 1 year'],
      ['Drawdown', 'Maximum drawdown and the current distance from the high'],
      ['Volatility', 'Annualised volatility and how it compares with its history'],
      ['Risk-Adjusted', 'Sharpe and Sortino ratios over the last year'],
      ['Benchmark Comparison', 'Performance against its benchmark and peers'],
      ['Momentum Score', 'Whether momentum across timeframes is building or fading'],
    ],
    closing: 'End by saying whether the trend is intact or exhausting.',
  },
  'supply-demand': {
    instruction: (s) => `Using current commodity prices and market data, analyze supply and demand dynamics for ${s}.`,
    topics: [
      ['Inventory', 'Stock levels against the seasonal average and their recent direction'],
      ['Production', 'Output trends, capacity and disruptions'],
      ['Demand Drivers', 'The main consumers and what drives their demand'],
      ['Seasonality', 'The usual seasonal pattern and where we are in it'],
      ['Geopolitical Supply Risk', 'Producer regions and risks to supply'],
      ['Forward Curve', 'Contango or backwardation and what it implies'],
      ['Speculative Positioning', 'Net positions of speculators and how stretched they are'],
    ],
    closing: 'End by saying whether the balance points to higher or lower prices over the next 1-3 months.',
  },
  overview: {
    instruction: (s) => `Using all available market data and tools, provide a comprehensive overview analysis for ${s}.`,
    heading: 'Cover the most critical aspects:',
    topics: [
      ['Price Action', 'Recent moves, trend and the key levels'],
      ['Momentum', 'RSI, MACD and moving-average signals'],
      ['Fundamentals', 'The most relevant fundamental or macro drivers for this asset'],
      ['Catalysts', 'Upcoming events and recent news that can move the price'],
      ['Risk/Reward', 'Upside against downside from here'],
    ],
    closing: 'End with a **Bullish**, **Bearish** or **Neutral** stance and a one-line thesis for the next 2-4 weeks.',
  },
};

/** The request for one analysis; unknown identifiers build the overview's. */
export function buildPrompt(id: string, symbol: string, kind: AssetType): string {
  const def = analysisOf(id);
  const p = PROMPTS[def.id];
  const topics = p.topics.map(([name, text], i) => `${i + 1}. **${name}** — ${text}`);
  return [
    `[Context: ${symbol} (${contextKind(def.id, kind)})]`,
    '',
    p.instruction(symbol),
    '',
    p.heading ?? 'Cover these areas:',
    ...topics,
    '',
    p.closing,
  ].join('\n');
}
