// The stock company sections, in catalogue order. Each selector reads the panel's raw answers and
// answers null when the section has nothing to show.
import { section, type AnySectionDef, type PanelState } from '../../asset/types';
import {
  AnalystRatingsView,
  CompanyProfileView,
  DividendHistoryView,
  EarningsView,
  KeyStatisticsView,
  MarginAnalysisView,
  PoliticianTradesView,
  QuarterlyFinancialsView,
} from './CompanyViews';
import { selectFilings } from './filings';
import { FilingsView } from './FilingsView';
import {
  selectDividends,
  selectEarnings,
  selectFinancials,
  selectKeyStats,
  selectMargins,
  selectProfile,
  selectRatings,
} from './model';
import { OptionsBlockView } from './options/OptionsBlock';
import { normalizePoliticianTrades, type PoliticianTrade } from './politicianTrades';
import './texts';

const STOCK = ['STOCK'] as const;

export function selectPoliticianTrades(state: PanelState): PoliticianTrade[] | null {
  const trades = normalizePoliticianTrades(state.sources.politicianTrades).slice(0, 10);
  return trades.length ? trades : null;
}

/** The options block loads its own data: it stands for every stock with a symbol. */
export function selectOptionsSymbol(state: PanelState): string | null {
  const symbol = state.asset.symbol.trim();
  return symbol ? symbol : null;
}

export const stockSections: AnySectionDef[] = [
  section({ id: 'key-statistics', kinds: STOCK, column: 'company', anchor: 'fundamentals', button: 'valuation', select: selectKeyStats, view: KeyStatisticsView }),
  section({ id: 'margin-analysis', kinds: STOCK, column: 'company', select: selectMargins, view: MarginAnalysisView }),
  section({ id: 'earnings', kinds: STOCK, column: 'company', anchor: 'earnings', button: 'earnings', select: selectEarnings, view: EarningsView }),
  section({ id: 'analyst-ratings', kinds: STOCK, column: 'company', anchor: 'analysts', button: 'analyst-consensus', select: selectRatings, view: AnalystRatingsView }),
  section({ id: 'company-profile', kinds: STOCK, column: 'company', anchor: 'profile', select: selectProfile, view: CompanyProfileView }),
  section({ id: 'quarterly-financials', kinds: STOCK, column: 'company', button: 'fundamentals', select: selectFinancials, view: QuarterlyFinancialsView }),
  section({ id: 'dividend-history', kinds: STOCK, column: 'company', anchor: 'dividends', select: selectDividends, view: DividendHistoryView }),
  section({ id: 'sec-filings', kinds: STOCK, column: 'company', select: selectFilings, view: FilingsView }),
  section({ id: 'politician-trades', kinds: STOCK, column: 'company', select: selectPoliticianTrades, view: PoliticianTradesView }),
  section({ id: 'options', kinds: STOCK, column: 'company', anchor: 'options', select: selectOptionsSymbol, view: OptionsBlockView }),
];
