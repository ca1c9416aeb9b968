// The analyses the assistant can run on one instrument, what the header menu offers per kind
// and what each section's split button recommends.
import type { AssetType } from '../asset/types';

export const ANALYSIS_IDS = [
  'technical',
  'market-structure',
  'fundamentals',
  'valuation',
  'risk',
  'trading-setup',
  'market-context',
  'earnings',
  'analyst-consensus',
  'crypto-market',
  'order-flow',
  'forex-macro',
  'performance',
  'supply-demand',
  'overview',
] as const;

export type AnalysisId = (typeof ANALYSIS_IDS)[number];

export interface AnalysisDef {
  id: AnalysisId;
  label: string;
  description: string;
  /** Shown on a section's split button: "Analyze {short}". */
  short: string;
}

// The English entries are also what the prompt and the chat's visible line name.
export const ANALYSES: Readonly<Record<AnalysisId, AnalysisDef>> = {
  technical: { id: 'technical', label: 'Technical Analysis', description: 'Trend structure, RSI, MACD, S/R levels, moving averages', short: 'Technicals' },
  'market-structure': { id: 'market-structure', label: 'Market Structure', description: 'Swing levels, trend breaks, Fair Value Gaps, key levels', short: 'Structure' },
  fundamentals: { id: 'fundamentals', label: 'Fundamental Analysis', description: 'Revenue, margins, cash flow, balance sheet quality', short: 'Fundamentals' },
  valuation: { id: 'valuation', label: 'Valuation Analysis', description: 'P/E, EV/EBITDA, DCF, peer comparison, fair value', short: 'Valuation' },
  risk: { id: 'risk', label: 'Risk Assessment', description: 'Downside scenarios, VaR, max drawdown, catalysts', short: 'Risk' },
  'trading-setup': { id: 'trading-setup', label: 'Trading Setup', description: 'Entry/exit zones, stop-loss, R:R ratio, position sizing', short: 'Trade Plan' },
  'market-context': { id: 'market-context', label: 'Market Context', description: 'Sector rotation, macro regime, relative strength', short: 'Context' },
  earnings: { id: 'earnings', label: 'Earnings Analysis', description: 'EPS beat/miss, guidance, estimate revisions', short: 'Earnings' },
  'analyst-consensus': { id: 'analyst-consensus', label: 'Analyst Consensus', description: 'Buy/sell distribution, price targets, rating changes', short: 'Consensus' },
  'crypto-market': { id: 'crypto-market', label: 'Market Dynamics', description: 'On-chain supply, dominance, exchange flows, whale activity', short: 'On-Chain' },
  'order-flow': { id: 'order-flow', label: 'Order Flow Analysis', description: 'Depth, liquidity zones, bid/ask imbalance, spoofing signals', short: 'Order Flow' },
  'forex-macro': { id: 'forex-macro', label: 'Macro Analysis', description: 'Rate differentials, central bank policy, carry trade', short: 'Macro' },
  performance: { id: 'performance', label: 'Performance Review', description: 'Multi-timeframe returns, drawdown, Sharpe, benchmark comparison', short: 'Performance' },
  'supply-demand': { id: 'supply-demand', label: 'Supply & Demand', description: 'Inventory levels, production, seasonal patterns, forward curve', short: 'Supply/Demand' },
  overview: { id: 'overview', label: 'Full Overview', description: 'Comprehensive analysis across all key dimensions', short: 'Overview' },
};

export function isAnalysisId(v: unknown): v is AnalysisId {
  return typeof v === 'string' && Object.prototype.hasOwnProperty.call(ANALYSES, v);
}

/** Unknown identifiers run the overview. */
export function analysisOf(id: string): AnalysisDef {
  return isAnalysisId(id) ? ANALYSES[id] : ANALYSES.overview;
}

/** The header menu's analyses, in order. */
export const HEADER_ANALYSES: Readonly<Record<AssetType, readonly AnalysisId[]>> = {
  STOCK: ['overview', 'technical', 'market-structure', 'fundamentals', 'valuation', 'trading-setup', 'risk', 'earnings', 'analyst-consensus', 'market-context', 'performance'],
  CRYPTO: ['overview', 'technical', 'market-structure', 'crypto-market', 'order-flow', 'trading-setup', 'risk', 'performance'],
  FOREX: ['overview', 'technical', 'market-structure', 'forex-macro', 'trading-setup', 'risk', 'performance'],
  COMMODITY: ['overview', 'technical', 'market-structure', 'supply-demand', 'trading-setup', 'risk', 'market-context', 'performance'],
};

const RECOMMENDED: Partial<Record<string, readonly AnalysisId[]>> = {
  'trading-setup': ['trading-setup', 'technical', 'risk', 'market-context', 'overview'],
  valuation: ['valuation', 'fundamentals', 'risk', 'overview'],
  fundamentals: ['fundamentals', 'valuation', 'earnings', 'overview'],
  earnings: ['earnings', 'analyst-consensus', 'fundamentals', 'overview'],
  'analyst-consensus': ['analyst-consensus', 'earnings', 'valuation', 'overview'],
  'market-structure': ['market-structure', 'technical', 'trading-setup', 'risk', 'overview'],
  technical: ['technical', 'trading-setup', 'risk', 'overview'],
  performance: ['performance', 'technical', 'risk', 'overview'],
  'crypto-market': ['crypto-market', 'technical', 'risk', 'trading-setup', 'overview'],
  'order-flow': ['order-flow', 'trading-setup', 'risk', 'overview'],
  'forex-macro': ['forex-macro', 'technical', 'trading-setup', 'risk', 'overview'],
  'supply-demand': ['supply-demand', 'trading-setup', 'risk', 'technical', 'overview'],
};

/** What a section's split button offers, its default first. A section the table does not list
 *  recommends its own analysis and then the overview (just the overview when that is its own, or
 *  when its identifier names no analysis). */
export function recommendedFor(section: string): readonly AnalysisId[] {
  const listed = RECOMMENDED[section];
  if (listed) return listed;
  return isAnalysisId(section) && section !== 'overview' ? [section, 'overview'] : ['overview'];
}

/** Kinds some analyses are about whatever the asset is; the prompt's context line says so. */
const KIND_OVERRIDE: Partial<Record<AnalysisId, AssetType>> = {
  fundamentals: 'STOCK',
  valuation: 'STOCK',
  earnings: 'STOCK',
  'analyst-consensus': 'STOCK',
  'crypto-market': 'CRYPTO',
  'order-flow': 'CRYPTO',
  'forex-macro': 'FOREX',
  'supply-demand': 'COMMODITY',
};

export function contextKind(id: AnalysisId, kind: AssetType): AssetType {
  return KIND_OVERRIDE[id] ?? kind;
}
