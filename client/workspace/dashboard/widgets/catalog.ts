// The dashboard's widgets in render order (also the order of default placement and of
// appending widgets missing from a saved layout). A widget is its folder; this list is where it
// takes its place.
import macroDashboard from './macro-dashboard/widget';
import indices from './indices/widget';
import globalMarkets from './global-markets/widget';
import stocks from './stocks/widget';
import commoditiesForex from './commodities-forex/widget';
import movers from './movers/widget';
import crypto from './crypto/widget';
import sectors from './sectors/widget';
import marketBreadth from './market-breadth/widget';
import tvWidgets from './tv-widgets/widget';
import aiSummary from './ai-summary/widget';
import portfolio from './portfolio/widget';
import earnings from './earnings/widget';
import news from './news/widget';
import treasuryYields from './treasury-yields/widget';
import watchlist from './watchlist/widget';
import politicianTrades from './politician-trades/widget';
import predictionMarkets from './prediction-markets/widget';
import economicEvents from './economic-events/widget';
import fomcCountdown from './fomc-countdown/widget';
import macroReleaseCountdown from './macro-release-countdown/widget';
import ipoCalendar from './ipo-calendar/widget';
import dividendCalendar from './dividend-calendar/widget';
import cryptoFearGreed from './crypto-fear-greed/widget';
import energyPanel from './energy-panel/widget';
import onchainPanel from './onchain-panel/widget';
import shortVolume from './short-volume/widget';
import insiderActivity from './insider-activity/widget';
import quickCompare from './quick-compare/widget';
import overnightMovers from './overnight-movers/widget';
import triggeredAlertsToday from './triggered-alerts-today/widget';
import morningBriefInline from './morning-brief-inline/widget';
import unusualOptions from './unusual-options/widget';
import marketTide from './market-tide/widget';
import darkPoolPrints from './dark-pool-prints/widget';
import oiChange from './oi-change/widget';

export const WIDGETS = [
  macroDashboard,
  indices,
  globalMarkets,
  stocks,
  commoditiesForex,
  movers,
  crypto,
  sectors,
  marketBreadth,
  tvWidgets,
  aiSummary,
  portfolio,
  earnings,
  news,
  treasuryYields,
  watchlist,
  politicianTrades,
  predictionMarkets,
  economicEvents,
  fomcCountdown,
  macroReleaseCountdown,
  ipoCalendar,
  dividendCalendar,
  cryptoFearGreed,
  energyPanel,
  onchainPanel,
  shortVolume,
  insiderActivity,
  quickCompare,
  overnightMovers,
  triggeredAlertsToday,
  morningBriefInline,
  unusualOptions,
  marketTide,
  darkPoolPrints,
  oiChange,
] as const;
