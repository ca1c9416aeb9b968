import type { ForexQuoteInfo } from '../../asset/quote';
import type { PanelState, Quote } from '../../asset/types';

export interface TradingData {
  quote: Quote;
  forex: ForexQuoteInfo | null;
}

export function selectTrading(state: PanelState): TradingData | null {
  if (!state.quote) return null;
  const fx = state.asset.type === 'FOREX' ? state.sources.forexQuote : null;
  return { quote: state.quote, forex: fx && typeof fx === 'object' ? (fx as ForexQuoteInfo) : null };
}
