export function TickerTape() {
  return null;
}
