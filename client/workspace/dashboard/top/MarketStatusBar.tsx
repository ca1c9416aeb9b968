export function MarketStatusBar() {
  return null;
}
