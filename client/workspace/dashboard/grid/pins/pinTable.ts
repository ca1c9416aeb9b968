// How a pinned table is drawn: which rows, which columns first, and how each cell reads.
export const MAX_ROWS = 200;
export const MAX_COLUMNS = 6;

const PREFERRED = [
  'symbol', 'ticker', 'name', 'company', 'price', 'last', 'close', 'change', 'changePct', 'change_pct', 'pctChange',
  'volume', 'avgVolume', 'marketCap', 'mcap', 'date', 'time', 'timestamp', 'sector', 'industry', 'exchange', 'side',
  'transactionType', 'amount',
].map((k) => k.toLowerCase());

type Row = Record<string, unknown>;

const isObject = (v: unknown): v is Row => v !== null && typeof v === 'object' && !Array.isArray(v);

/** The payload itself when it is a list, else its `rows`, else its `data`; objects only. */
export function tableRows(payload: unknown): Row[] {
  let list: unknown;
  if (Array.isArray(payload)) list = payload;
  else if (isObject(payload)) list = Array.isArray(payload.rows) ? payload.rows : payload.data;
  return Array.isArray(list) ? list.filter(isObject) : [];
}

/** Up to six keys of the first row: the well-known ones in their order, then the rest. */
export function tableColumns(rows: readonly Row[]): string[] {
  if (!rows.length) return [];
  const keys = Object.keys(rows[0]!);
  const known: string[] = [];
  for (const want of PREFERRED) {
    for (const k of keys) if (k.toLowerCase() === want && !known.includes(k)) known.push(k);
  }
  const rest = keys.filter((k) => !known.includes(k));
  return [...known, ...rest].slice(0, MAX_COLUMNS);
}

function fixed2(n: number): string {
  return n.toFixed(2);
}

export function formatCell(v: unknown): string {
  if (v === undefined || v === null) return '—';
  if (typeof v === 'number') {
    if (!Number.isFinite(v)) return String(v);
    const a = Math.abs(v);
    if (a >= 1e9) return `${fixed2(v / 1e9)}B`;
    if (a >= 1e6) return `${fixed2(v / 1e6)}M`;
    if (a >= 1e3) return `${fixed2(v / 1e3)}k`;
    return Number.isInteger(v) ? String(v) : fixed2(v);
  }
  if (typeof v === 'string') return v;
  if (typeof v === 'boolean') return v ? 'true' : 'false';
  let json: string;
  try {
    json = JSON.stringify(v) ?? String(v);
  } catch {
    json = String(v);
  }
  return json.length > 60 ? `${json.slice(0, 57)}…` : json;
}

/** How many rows are left out, when any are. */
export function hiddenRowCount(rows: readonly Row[]): number {
  return Math.max(0, rows.length - MAX_ROWS);
}
