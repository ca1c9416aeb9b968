// Which instruments the charting service can draw, under which of its symbols, and when the
// program draws its own chart instead.
import type { AssetType } from '../asset/types';

/** The service's own site; its symbol pages live under it. */
export const CHART_SERVICE_SITE = 'https://www.tradingview.com';

const SUFFIX_PREFIX: Record<string, string> = {
  MC: 'BME', XETRA: 'XETR', F: 'FWB', BE: 'FWB', STU: 'FWB', MU: 'MUN', DU: 'DUS', HM: 'HAM', HA: 'HAN',
  LSE: 'LSE', L: 'LSE', PA: 'EURONEXT', AS: 'EURONEXT', BR: 'EURONEXT', LS: 'EURONEXT', IR: 'EURONEXT',
  MI: 'MIL', VI: 'VIE', SW: 'SIX', ST: 'OMXSTO', CO: 'OMXCOP', OL: 'OSL', HE: 'OMXHEX', TO: 'TSX', V: 'TSXV',
  HK: 'HKEX', T: 'TSE', KO: 'KRX', KS: 'KRX', KQ: 'KRX', TW: 'TWSE', SI: 'SGX', BK: 'SET', JK: 'IDX',
  NS: 'NSE', BO: 'BSE', SS: 'SSE', SHG: 'SSE', SHE: 'SZSE', SZ: 'SZSE', AU: 'ASX', AX: 'ASX', NZ: 'NZX',
  SA: 'BMFBOVESPA', MX: 'BMV', BA: 'BCBA', SN: 'BCS', LM: 'BVL',
};

const EXCHANGE_PREFIX: Record<string, string> = {
  XNAS: 'NASDAQ', XNYS: 'NYSE', XASE: 'AMEX', ARCX: 'AMEX', BATS: 'BATS',
};

const COMMODITY_ROOTS: Record<string, string> = {
  GC: 'TVC:GOLD', SI: 'TVC:SILVER', CL: 'NYMEX:CL1!', NG: 'NYMEX:NG1!', HG: 'COMEX:HG1!', PL: 'NYMEX:PL1!',
  PA: 'NYMEX:PA1!', ZW: 'CBOT:ZW1!', ZC: 'CBOT:ZC1!', ZS: 'CBOT:ZS1!', KC: 'ICEUS:KC1!', CC: 'ICEUS:CC1!',
  SB: 'ICEUS:SB1!', CT: 'ICEUS:CT1!', LE: 'CME:LE1!', HE: 'CME:HE1!',
};

const CRYPTO_QUOTES = [
  'USDT', 'USDC', 'BUSD', 'DAI', 'TUSD', 'USD', 'EUR', 'GBP', 'AUD', 'JPY', 'CAD', 'CHF', 'SEK', 'NOK',
  'DKK', 'PLN', 'TRY', 'ZAR', 'MXN', 'BRL', 'KRW', 'SGD', 'HKD', 'CNY', 'INR', 'RUB',
];

/** Euronext listings the service does not serve to embeds. */
const OWN_CHART_SUFFIXES = new Set(['PA', 'AS', 'BR', 'LS', 'IR']);
/** Warrants, units, rights and the like. */
const DERIVATIVE_ENDINGS = ['.WS', '.W', '.U', '.RT', '.R', '.WI', '.EC'];

/** Ticker and upper-cased suffix when the symbol has a dot that is neither first nor last. */
function splitSuffix(symbol: string): { ticker: string; suffix: string } | null {
  const dot = symbol.lastIndexOf('.');
  if (dot <= 0 || dot === symbol.length - 1) return null;
  return { ticker: symbol.slice(0, dot), suffix: symbol.slice(dot + 1).toUpperCase() };
}

function stockSymbol(symbol: string, exchange?: string): string {
  const split = splitSuffix(symbol);
  if (split && SUFFIX_PREFIX[split.suffix]) {
    let ticker = split.ticker;
    if (split.suffix === 'HK') ticker = ticker.replace(/^0+/, '') || '0';
    return `${SUFFIX_PREFIX[split.suffix]}:${ticker}`;
  }
  const ticker = symbol.replace(/\.us$/i, '');
  const code = exchange?.trim();
  if (code) return `${EXCHANGE_PREFIX[code.toUpperCase()] ?? code}:${ticker}`;
  return ticker;
}

function cryptoSymbol(symbol: string): string {
  const s = symbol.replace(/^x:/i, '').replace(/[-/]/g, '').toUpperCase();
  const quote = CRYPTO_QUOTES.find((q) => s.length > q.length && s.endsWith(q));
  return quote ? `BINANCE:${s}` : `BINANCE:${s}USD`;
}

/** The charting service's symbol for an instrument; null when there is nothing to name. */
export function chartSymbol(symbol: string, type: AssetType, exchange?: string): string | null {
  const s = symbol.trim();
  if (!s) return null;
  switch (type) {
    case 'STOCK':
      return stockSymbol(s, exchange);
    case 'CRYPTO':
      return cryptoSymbol(s);
    case 'FOREX':
      // A quote feed's "=X" ending is not part of the pair.
      return `FX_IDC:${s.replace(/^c:/i, '').replace(/=x$/i, '').replace(/[-/]/g, '')}`;
    case 'COMMODITY': {
      const root = s.replace(/=F/g, '');
      return COMMODITY_ROOTS[root] ?? `TVC:${root}`;
    }
    default:
      return null;
  }
}

/** Whether the instrument is drawn by the program's own chart without trying the embed. */
export function ownChartOnly(symbol: string, type: AssetType): boolean {
  if (type !== 'STOCK') return false;
  const s = symbol.trim();
  const upper = s.toUpperCase();
  if (DERIVATIVE_ENDINGS.some((e) => upper.endsWith(e))) return true;
  const split = splitSuffix(s);
  if (split) {
    if (split.suffix === 'US') return false;
    return OWN_CHART_SUFFIXES.has(split.suffix) || !SUFFIX_PREFIX[split.suffix];
  }
  return upper.length >= 4 && (upper.endsWith('WS') || upper.endsWith('WW'));
}

/** The service's page for a symbol: first ":" becomes "-", "!" and "/" go. */
export function symbolPageUrl(chartSym: string): string {
  const id = chartSym.replace(':', '-').replace(/[!/]/g, '');
  return `${CHART_SERVICE_SITE}/symbols/${encodeURIComponent(id)}/`;
}

/** The embedded chart's settings. */
export function embedConfig(chartSym: string): Record<string, unknown> {
  return {
    autosize: true,
    symbol: chartSym,
    interval: 'D',
    timezone: 'Etc/UTC',
    theme: 'dark',
    style: '1',
    locale: 'en',
    allow_symbol_change: false,
    calendar: false,
    details: false,
    hotlist: false,
    hide_side_toolbar: true,
    hide_top_toolbar: true,
    hide_legend: false,
    hide_volume: false,
    save_image: false,
    backgroundColor: '#09090b',
    gridColor: 'rgba(242, 242, 242, 0.06)',
    withdateranges: false,
    support_host: CHART_SERVICE_SITE,
  };
}

/**
 * The service's widget page, which reads its settings from the fragment. Framing the page itself
 * (a host the policy's frame-src already lists) keeps the service's script out of every document
 * the program serves.
 */
export const EMBED_PAGE = 'https://www.tradingview-widget.com/embed-widget/advanced-chart/';

export function embedUrl(chartSym: string): string {
  return `${EMBED_PAGE}?locale=en#${encodeURIComponent(JSON.stringify(embedConfig(chartSym)))}`;
}
