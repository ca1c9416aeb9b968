// The section catalogue: every family's entries composed in display order, and which of them a
// panel shows (its kind matches and its selector finds data).
import { kindsSections } from '../sections/kinds';
import { newsSections } from '../sections/news';
import { stockSections } from '../sections/stock';
import { technicalSections } from '../sections/technical';
import { tradingSections } from '../sections/trading';
import type { AnySectionDef, AssetType, PanelState, SectionColumn } from './types';

/** The catalogue for one kind, in order. A forex pair's own sections come right after trading
 *  data; the crypto and commodity ones follow the technical family. */
export function catalogueFor(type: AssetType): AnySectionDef[] {
  const kinds = kindsSections.filter((d) => d.kinds.includes(type));
  const own = (list: AnySectionDef[]) => list.filter((d) => d.kinds.includes(type));
  const middle = type === 'FOREX' ? [...kinds, ...own(technicalSections)] : [...own(technicalSections), ...kinds];
  return [...own(tradingSections), ...middle, ...own(stockSections), ...own(newsSections)];
}

export interface ShownSection {
  def: AnySectionDef;
  data: unknown;
}

export type ShownColumns = Record<SectionColumn, ShownSection[]>;

export function shownSections(state: PanelState): ShownColumns {
  const out: ShownColumns = { market: [], company: [], 'crypto-book': [], foot: [] };
  for (const def of catalogueFor(state.asset.type)) {
    let data: unknown;
    try {
      data = def.select(state);
    } catch {
      // A selector that cannot read an odd answer leaves its section out, not the panel.
      data = null;
    }
    if (data !== null && data !== undefined) out[def.column].push({ def, data });
  }
  return out;
}

/** Every anchor the catalogue knows for a kind, plus the chart and notes. */
export function anchorsFor(type: AssetType): Set<string> {
  const set = new Set(['chart', 'notes']);
  for (const d of catalogueFor(type)) if (d.anchor) set.add(d.anchor);
  return set;
}
