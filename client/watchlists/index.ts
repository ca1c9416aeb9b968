// What other features may use of the watchlists: the one asset store and its shapes.
export { AssetStore } from './instance';
export { activeGroupOf, WatchlistError, type AssetState, type WatchlistFolder, type WatchlistGroup } from './assetStore';
