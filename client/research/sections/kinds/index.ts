// Section definitions of this family, in catalogue order.
import { section, type AnySectionDef } from '../../asset/types';
import { CommodityStatsSection, RelatedSection, SeasonalitySection } from './CommoditySections';
import { CoinDataSection, CryptoMarketSection, OrderBookSection, TradesSection } from './CryptoSections';
import { ForexPairSection, SessionsSection } from './ForexSections';
import {
  selectCoinData,
  selectCommodityStats,
  selectCryptoSummary,
  selectOrderBook,
  selectPair,
  selectRelated,
  selectSeasonality,
  selectSessions,
  selectTrades,
} from './model';

export const kindsSections: AnySectionDef[] = [
  section({ id: 'forex-pair', kinds: ['FOREX'], column: 'market', select: selectPair, view: ForexPairSection }),
  section({ id: 'forex-sessions', kinds: ['FOREX'], column: 'market', select: selectSessions, view: SessionsSection }),
  section({ id: 'crypto-market', kinds: ['CRYPTO'], column: 'market', select: selectCryptoSummary, view: CryptoMarketSection }),
  section({ id: 'crypto-market-data', kinds: ['CRYPTO'], column: 'market', button: 'crypto-market', select: selectCoinData, view: CoinDataSection }),
  section({ id: 'commodity-statistics', kinds: ['COMMODITY'], column: 'market', button: 'performance', select: selectCommodityStats, view: CommodityStatsSection }),
  section({ id: 'commodity-related', kinds: ['COMMODITY'], column: 'market', button: 'market-context', select: selectRelated, view: RelatedSection }),
  section({ id: 'commodity-seasonality', kinds: ['COMMODITY'], column: 'market', button: 'supply-demand', select: selectSeasonality, view: SeasonalitySection }),
  section({ id: 'crypto-order-book', kinds: ['CRYPTO'], column: 'crypto-book', button: 'order-flow', select: selectOrderBook, view: OrderBookSection }),
  section({ id: 'crypto-trades', kinds: ['CRYPTO'], column: 'crypto-book', button: 'order-flow', select: selectTrades, view: TradesSection }),
];
