// Where each kind of asset serves its price history: stocks and crypto by timeframe, forex and
// commodities by interval. The panel and the performance tables ask through this one builder.
import type { AssetType } from '../asset/assetRef';
import type { BarRange } from './bar';

export interface BarParams {
  /** Stock and crypto timeframe. */
  timeframe: string;
  /** Forex and commodity interval. */
  interval: string;
  start: string;
  end: string;
}

const isoDay = (ms: number) => new Date(ms).toISOString().slice(0, 10);

export function barParams(range: BarRange, now: number = Date.now()): BarParams {
  const end = new Date(now);
  const start = new Date(now);
  let timeframe = '1Day';
  let interval = 'daily';
  switch (range) {
    case '1D':
      timeframe = '5Min';
      interval = 'minute';
      start.setUTCDate(start.getUTCDate() - 1);
      break;
    case '1W':
      timeframe = '15Min';
      interval = 'hourly';
      start.setUTCDate(start.getUTCDate() - 7);
      break;
    case '1M':
      timeframe = '1Hour';
      interval = 'hourly';
      start.setUTCMonth(start.getUTCMonth() - 1);
      break;
    case '3M':
      start.setUTCMonth(start.getUTCMonth() - 3);
      break;
    case '1Y':
      start.setUTCFullYear(start.getUTCFullYear() - 1);
      break;
    case '5Y':
      start.setUTCFullYear(start.getUTCFullYear() - 5);
      break;
  }
  return { timeframe, interval, start: isoDay(start.getTime()), end: isoDay(end.getTime()) };
}

/** The request for the bars of one asset over a range; symbols travel URL-encoded. */
export function barsRoute(type: AssetType, symbol: string, range: BarRange, now: number = Date.now()): string {
  const s = encodeURIComponent(symbol);
  const p = barParams(range, now);
  switch (type) {
    case 'CRYPTO':
      return `/crypto/bars?symbol=${s}&timeframe=${p.timeframe}&start=${p.start}&end=${p.end}`;
    case 'FOREX':
      return `/forex/timeseries?pair=${s}&interval=${p.interval}&start_date=${p.start}&end_date=${p.end}`;
    case 'COMMODITY':
      return `/commodities/timeseries?symbol=${s}&interval=${p.interval}&start_date=${p.start}&end_date=${p.end}`;
    default:
      return `/stocks/bars?symbol=${s}&timeframe=${p.timeframe}&range=${range}`;
  }
}
