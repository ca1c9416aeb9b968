// The instruments the palette can find by symbol or name without waiting for the network: every
// asset the program has seen (watchlists, recents, movers, searches), grown by the palette's
// own searches. Ranking runs on every keystroke, so candidates keep their lower-cased texts and a
// mask of their characters, and a text only re-checks the matches of its longest prefix searched
// before.
import type { AssetRef } from '../../shared/asset/assetRef';

interface Entry {
  ref: AssetRef;
  sym: string;
  name: string;
  /** "symbol name", for the in-order check. */
  hay: string;
  /** Which characters occur (see `charMask`): most candidates are turned down on this alone. */
  mask: number;
}

export interface InstrumentMatch {
  ref: AssetRef;
  score: number;
}

/** Highest score an instrument can reach: below the command language's exact hits (1000). */
export const INSTRUMENT_MAX = 900;
/** Highest score of a match on the name alone. */
const NAME_MAX = 750;

/** One bit per letter, one for digits, one for anything else but spaces. */
export function charMask(text: string): number {
  let m = 0;
  for (let i = 0; i < text.length; i++) {
    const c = text.charCodeAt(i);
    if (c >= 97 && c <= 122) m |= 1 << (c - 97);
    else if (c >= 48 && c <= 57) m |= 1 << 26;
    else if (c !== 32) m |= 1 << 27;
  }
  return m;
}

/**
 * Score of a lower-cased, space-normalised query against one instrument; 0 when the query's
 * characters do not appear in order in "symbol name" (every tier implies that, which is what
 * makes narrowing from the previous matches exact).
 */
export function instrumentScore(q: string, sym: string, name: string, hay = `${sym} ${name}`): number {
  if (sym === q) return INSTRUMENT_MAX;
  if (sym.startsWith(q)) return 800 - (sym.length - q.length);
  if (name.startsWith(q)) return NAME_MAX - Math.min(name.length - q.length, 100);
  let p = name.indexOf(` ${q}`);
  if (p >= 0) return 700 - Math.min(p, 100);
  p = sym.indexOf(q);
  if (p >= 0) return 600 - p;
  p = name.indexOf(q);
  if (p >= 0) return 500 - Math.min(p, 100);
  return subsequenceScore(q, hay);
}

/** Characters in order across "symbol name": 1 to 300, more for fewer and shorter gaps. */
function subsequenceScore(q: string, hay: string): number {
  let at = 0;
  let gaps = 0;
  for (let i = 0; i < q.length; i++) {
    const ch = q.charCodeAt(i);
    if (ch === 32) continue;
    const found = hay.indexOf(q[i], at);
    if (found < 0) return 0;
    if (found > at && i > 0) gaps += 1;
    at = found + 1;
  }
  return Math.max(1, 300 - gaps * 40 - Math.min(at, 100));
}

export const normaliseQuery = (text: string): string => text.trim().toLowerCase().replace(/\s+/g, ' ');

export class InstrumentIndex {
  private entries: Entry[] = [];
  private bySymbol = new Map<string, number>();
  private version = 0;
  /** Matches of the current text's prefixes (backspace and retyping start from them). */
  private prefixes = new Map<string, Entry[]>();
  /** Entries by the first character of their symbol: a one-character text ranks from these. */
  private byFirst = new Map<string, Entry[]>();
  private listeners = new Set<() => void>();

  get size(): number {
    return this.entries.length;
  }

  /** Changes whenever instruments were added; views redraw on it. */
  get revision(): number {
    return this.version;
  }

  subscribe(listener: () => void): () => void {
    this.listeners.add(listener);
    return () => this.listeners.delete(listener);
  }

  /** Adds instruments not yet known (a known symbol keeps its first record unless that had no real name). */
  add(refs: Iterable<AssetRef>): void {
    let changed = false;
    for (const ref of refs) {
      if (!ref || typeof ref.symbol !== 'string' || !ref.symbol) continue;
      const symbol = ref.symbol.toUpperCase();
      const at = this.bySymbol.get(symbol);
      const sym = symbol.toLowerCase();
      const name = String(ref.name ?? '').toLowerCase();
      const hay = `${sym} ${name}`;
      const entry: Entry = { ref: { ...ref, symbol }, sym, name, hay, mask: charMask(hay) };
      if (at === undefined) {
        this.bySymbol.set(symbol, this.entries.length);
        this.entries.push(entry);
        const bucket = this.byFirst.get(sym[0]);
        if (bucket) bucket.push(entry);
        else this.byFirst.set(sym[0], [entry]);
        changed = true;
      } else if (this.entries[at].ref.name === this.entries[at].ref.symbol && ref.name && ref.name !== ref.symbol) {
        const bucket = this.byFirst.get(sym[0])!;
        bucket[bucket.indexOf(this.entries[at])] = entry;
        this.entries[at] = entry;
        changed = true;
      }
    }
    if (!changed) return;
    this.version += 1;
    this.prefixes.clear();
    for (const l of [...this.listeners]) l();
  }

  get(symbol: string): AssetRef | undefined {
    const at = this.bySymbol.get(symbol.toUpperCase());
    return at === undefined ? undefined : this.entries[at].ref;
  }

  /** The best `limit` instruments for a query, best first (ties: shorter symbol, then alphabetical). */
  search(text: string, limit: number): InstrumentMatch[] {
    const q = normaliseQuery(text);
    if (!q) return [];
    // One character: a symbol beginning with it scores above every name match (at most 750), so
    // when enough of them do, the best are all among them. Their matches are not kept: the next
    // keystroke scans everything through the mask.
    const bucket = q.length === 1 && !this.prefixes.has(q) ? this.byFirst.get(q) : undefined;
    if (bucket && bucket.length >= limit) {
      const { top } = this.rank(q, bucket, limit);
      if (top[limit - 1].score > NAME_MAX) {
        this.prefixes.clear();
        return top;
      }
    }
    let pool = this.entries;
    for (let k = q.length; k > 0; k--) {
      const known = this.prefixes.get(q.slice(0, k));
      if (known) {
        pool = known;
        break;
      }
    }
    const { top, matches } = this.rank(q, pool, limit);
    for (const key of this.prefixes.keys()) if (!q.startsWith(key)) this.prefixes.delete(key);
    this.prefixes.set(q, matches);
    return top;
  }

  private rank(q: string, pool: Entry[], limit: number): { top: InstrumentMatch[]; matches: Entry[] } {
    const qmask = charMask(q);
    const matches: Entry[] = [];
    const top: InstrumentMatch[] = [];
    for (let i = 0; i < pool.length; i++) {
      const e = pool[i];
      if ((e.mask & qmask) !== qmask) continue;
      const score = instrumentScore(q, e.sym, e.name, e.hay);
      if (score <= 0) continue;
      matches.push(e);
      if (top.length === limit && !better(score, e.ref, top[limit - 1])) continue;
      // Insertion into a short sorted list: cheaper than sorting every match.
      let j = top.length === limit ? limit - 1 : top.length;
      while (j > 0 && better(score, e.ref, top[j - 1])) {
        top[j] = top[j - 1];
        j--;
      }
      top[j] = { ref: e.ref, score };
    }
    return { top, matches };
  }
}

function better(score: number, ref: AssetRef, than: InstrumentMatch): boolean {
  if (score !== than.score) return score > than.score;
  if (ref.symbol.length !== than.ref.symbol.length) return ref.symbol.length < than.ref.symbol.length;
  return ref.symbol < than.ref.symbol;
}
