// Layout rules of the dashboard grid as pure functions: default sets, the append rule, the
// visible list, the breakpoint of a width and list equality.
import type { Breakpoint, LayoutItem, LayoutSet } from './layoutTypes';

export const BREAKPOINTS: readonly Breakpoint[] = ['lg', 'md', 'sm'];
export const COLS: Record<Breakpoint, number> = { lg: 12, md: 10, sm: 6 };
/** Lower bounds of the container width (exclusive) for lg and md. */
export const BREAKPOINT_WIDTHS: Record<Breakpoint, number> = { lg: 840, md: 600, sm: 0 };

export function breakpointForWidth(width: number): Breakpoint {
  if (width > BREAKPOINT_WIDTHS.lg) return 'lg';
  if (width > BREAKPOINT_WIDTHS.md) return 'md';
  return 'sm';
}

function item(i: string, x: number, y: number, w: number, h: number, minW: number | undefined, minH: number | undefined) {
  const out: LayoutItem = { i, x, y, w, h };
  if (minW !== undefined) out.minW = minW;
  if (minH !== undefined) out.minH = minH;
  return out;
}

/** Ten columns, two halves per row; wide items (10 or more) take a row of their own. */
export function mdFromLg(items: readonly LayoutItem[]): LayoutItem[] {
  const out: LayoutItem[] = [];
  let top = 0;
  let slot = 0;
  let rowTallest = 0;
  for (const it of items) {
    const h = Math.max(it.h, it.minH ?? 0);
    if (it.w >= 10) {
      if (slot === 1) {
        top += rowTallest;
        slot = 0;
        rowTallest = 0;
      }
      out.push(item(it.i, 0, top, 10, h, it.minW, it.minH));
      top += h;
      continue;
    }
    out.push(item(it.i, 5 * slot, top, 5, h, it.minW, it.minH));
    rowTallest = Math.max(rowTallest, h);
    if (slot === 1) {
      top += rowTallest;
      slot = 0;
      rowTallest = 0;
    } else {
      slot = 1;
    }
  }
  return out;
}

/** Six columns, one per row, stacked in order. */
export function smFromLg(items: readonly LayoutItem[], keepMinW = false): LayoutItem[] {
  let top = 0;
  return items.map((it) => {
    const h = Math.max(it.h, it.minH ?? 0);
    const out = item(it.i, 0, top, 6, h, keepMinW ? it.minW : undefined, it.minH);
    top += h;
    return out;
  });
}

export interface DefaultLayoutOptions {
  /** Keep `minW` on the sm items (absent by default). */
  smMinW?: boolean;
}

/** The default set of a widget list given in its 12-column geometry. */
export function defaultLayoutSet(items: readonly LayoutItem[], opts: DefaultLayoutOptions = {}): Required<LayoutSet> {
  return {
    lg: items.map((it) => ({ ...it })),
    md: mdFromLg(items),
    sm: smFromLg(items, opts.smMinW ?? false),
  };
}

/**
 * Appends the ids of `order` missing from `list` (and not hidden), taking each from `defaults`;
 * the k-th appended item goes to the lowest bottom edge + k × its own height (6 when 0).
 * Existing items keep their geometry.
 */
export function appendMissing(
  list: readonly LayoutItem[],
  order: readonly string[],
  defaults: readonly LayoutItem[],
  hidden: ReadonlySet<string> = new Set(),
): LayoutItem[] {
  const present = new Set(list.map((it) => it.i));
  const defaultById = new Map(defaults.map((it) => [it.i, it]));
  const bottom = list.reduce((m, it) => Math.max(m, it.y + it.h), 0);
  const out = list.map((it) => ({ ...it }));
  let k = 0;
  for (const id of order) {
    if (present.has(id) || hidden.has(id)) continue;
    const d = defaultById.get(id);
    if (!d) continue;
    out.push({ ...d, y: bottom + k * (d.h || 6) });
    present.add(id);
    k += 1;
  }
  return out;
}

/** The append rule on every breakpoint of `set` (a missing list counts as empty). */
export function appendMissingAll(
  set: LayoutSet,
  order: readonly string[],
  defaults: Required<LayoutSet>,
  hidden: ReadonlySet<string> = new Set(),
): Required<LayoutSet> {
  return {
    lg: appendMissing(set.lg ?? [], order, defaults.lg, hidden),
    md: appendMissing(set.md ?? [], order, defaults.md, hidden),
    sm: appendMissing(set.sm ?? [], order, defaults.sm, hidden),
  };
}

/** The list that decides what shows: lg, else md, else sm. */
function leadList(set: LayoutSet): LayoutItem[] | undefined {
  return set.lg ?? set.md ?? set.sm;
}

/** Ids on the grid in list order (the settings menu's count and the hide/show check marks). */
export function visibleIds(set: LayoutSet): string[] {
  return (leadList(set) ?? []).map((it) => it.i);
}

/**
 * Widgets to draw, in registry order: those in the lead list. An empty list draws everything,
 * unless the user hid ids, in which case it means they hid them all.
 */
export function renderedIds(set: LayoutSet, order: readonly string[], hidden: ReadonlySet<string> = new Set()): string[] {
  const lead = leadList(set) ?? [];
  if (lead.length === 0) return hidden.size ? order.filter((id) => !hidden.has(id)) : [...order];
  const ids = new Set(lead.map((it) => it.i));
  return order.filter((id) => ids.has(id));
}

export function sameItem(a: LayoutItem, b: LayoutItem): boolean {
  return a.i === b.i && a.x === b.x && a.y === b.y && a.w === b.w && a.h === b.h && a.minW === b.minW && a.minH === b.minH;
}

/** Same length and, position by position, the same geometry. */
export function sameLayout(a: readonly LayoutItem[] | undefined, b: readonly LayoutItem[] | undefined): boolean {
  if (!a || !b) return a === b;
  if (a.length !== b.length) return false;
  return a.every((it, n) => sameItem(it, b[n]!));
}

export function sameLayoutSet(a: LayoutSet, b: LayoutSet): boolean {
  return BREAKPOINTS.every((bp) => sameLayout(a[bp], b[bp]));
}

/** Removes `id` from every list. */
export function withoutId(set: LayoutSet, id: string): LayoutSet {
  const out: LayoutSet = {};
  for (const bp of BREAKPOINTS) {
    const list = set[bp];
    if (list) out[bp] = list.filter((it) => it.i !== id);
  }
  return out;
}

/**
 * Moves items down until nothing overlaps: in order of y then x, each item is pushed to the
 * bottom edge of whatever placed item it overlaps. Nothing ever moves up. The item being
 * dragged or resized (`first`) is placed before the others, so what it lands on moves away.
 */
export function pushDown<T extends LayoutItem>(list: readonly T[], first: string | null = null): T[] {
  const rank = (it: LayoutItem) => (it.i === first ? 0 : 1);
  const sorted = list
    .map((it, n) => ({ it: { ...it }, n }))
    .sort((a, b) => rank(a.it) - rank(b.it) || a.it.y - b.it.y || a.it.x - b.it.x || a.n - b.n);
  const placed: T[] = [];
  for (const { it } of sorted) {
    for (;;) {
      const hit = placed.find((p) => overlaps(p, it));
      if (!hit) break;
      it.y = hit.y + hit.h;
    }
    placed.push(it);
  }
  const byId = new Map(placed.map((p) => [p.i, p]));
  return list.map((it) => byId.get(it.i) ?? it);
}

function overlaps(a: LayoutItem, b: LayoutItem): boolean {
  return a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;
}

function int(v: unknown): number | undefined {
  return typeof v === 'number' && Number.isFinite(v) ? Math.round(v) : undefined;
}

function parseList(v: unknown): LayoutItem[] | undefined {
  if (!Array.isArray(v)) return undefined;
  const out: LayoutItem[] = [];
  for (const raw of v) {
    if (!raw || typeof raw !== 'object') continue;
    const r = raw as Record<string, unknown>;
    const x = int(r.x);
    const y = int(r.y);
    const w = int(r.w);
    const h = int(r.h);
    if (typeof r.i !== 'string' || x === undefined || y === undefined || w === undefined || h === undefined) continue;
    out.push(item(r.i, Math.max(0, x), Math.max(0, y), Math.max(1, w), Math.max(0, h), int(r.minW), int(r.minH)));
  }
  return out;
}

/** A layout set read from storage or a snapshot; anything that is not one gives null. */
export function parseLayoutSet(v: unknown): LayoutSet | null {
  if (!v || typeof v !== 'object' || Array.isArray(v)) return null;
  const r = v as Record<string, unknown>;
  const out: LayoutSet = {};
  let any = false;
  for (const bp of BREAKPOINTS) {
    const list = parseList(r[bp]);
    if (list) {
      out[bp] = list;
      any = true;
    }
  }
  return any ? out : null;
}
