import { describe, expect, it } from 'vitest';
import {
  appendMissing,
  appendMissingAll,
  breakpointForWidth,
  defaultLayoutSet,
  parseLayoutSet,
  pushDown,
  renderedIds,
  sameLayout,
  visibleIds,
} from './layouts';
import { WIDGET_REGISTRY, registryItems } from './registry';
import type { LayoutItem } from './layoutTypes';

const ids = WIDGET_REGISTRY.map((s) => s.id);
const defaults = defaultLayoutSet(registryItems());
const at = (list: LayoutItem[], id: string) => list.find((it) => it.i === id)!;
const geo = (it: LayoutItem) => [it.x, it.y, it.w, it.h];

const overlapping = (list: readonly LayoutItem[]) =>
  list.flatMap((a, n) =>
    list.slice(n + 1).filter((b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h).map((b) => `${a.i}×${b.i}`),
  );

describe('registry', () => {
  it('every widget folder is in the catalogue, once, under its own id', () => {
    const folders = Object.entries(import.meta.glob<{ default: { id: string } }>('../widgets/*/widget.ts', { eager: true }));
    expect(folders.map(([path, m]) => [path.split('/')[2], m.default.id]).filter(([dir, id]) => dir !== id)).toEqual([]);
    expect(new Set(ids).size).toBe(ids.length);
    expect([...ids].sort()).toEqual(folders.map(([, m]) => m.default.id).sort());
  });

  it('sizes respect their minimums and fit the 12 columns', () => {
    const bad = WIDGET_REGISTRY.filter((s) => s.layout.w < s.layout.minW || s.layout.h < s.layout.minH || s.layout.x + s.layout.w > 12);
    expect(bad.map((s) => s.id)).toEqual([]);
  });

  it('the default placement shows no two widgets on top of each other at any width', () => {
    for (const bp of ['lg', 'md', 'sm'] as const) expect(overlapping(pushDown(defaults[bp])), bp).toEqual([]);
    // md and sm are laid out without help from the push-down
    expect(overlapping(defaults.md)).toEqual([]);
    expect(overlapping(defaults.sm)).toEqual([]);
  });
});

describe('default layout set from the registry', () => {
  it('keeps lg as the registry geometry', () => {
    expect(defaults.lg).toEqual(registryItems());
  });

  it.each([
    // id, md [x, y, w, h]: wide widgets alone on their row, the others two per row
    ['macro-dashboard', [0, 0, 10, 8]],
    ['indices', [0, 8, 10, 4]],
    ['global-markets', [0, 12, 5, 6]],
    ['stocks', [5, 12, 5, 7]], // the row closes at its tallest (7)
    ['commodities-forex', [0, 19, 5, 5]],
    ['movers', [5, 19, 5, 6]],
    ['crypto', [0, 25, 5, 4]],
    ['ai-summary', [0, 42, 5, 8]],
    ['crypto-fear-greed', [5, 84, 5, 5]],
    ['energy-panel', [0, 90, 10, 8]], // after the closed row
    ['onchain-panel', [0, 98, 10, 12]],
    ['short-volume', [0, 110, 5, 8]],
  ] as const)('md places %s at %j', (id, want) => {
    expect(geo(at(defaults.md, id))).toEqual(want);
  });

  it('md keeps both minimums; sm stacks at full width without minW', () => {
    expect(at(defaults.md, 'tv-widgets')).toMatchObject({ minW: 4, minH: 8 });
    let y = 0;
    for (const it of defaults.sm) {
      const entry = WIDGET_REGISTRY.find((s) => s.id === it.i)!;
      expect(it).toEqual({ i: entry.id, x: 0, y, w: 6, h: Math.max(entry.layout.h, entry.layout.minH), minH: entry.layout.minH });
      y += it.h;
    }
  });

  it('a wide item closes an open half row before it', () => {
    const set = defaultLayoutSet([
      { i: 'a', x: 0, y: 0, w: 3, h: 4, minH: 6 }, // height becomes its minimum
      { i: 'wide', x: 0, y: 4, w: 12, h: 5 },
      { i: 'b', x: 0, y: 9, w: 4, h: 3 },
    ]);
    expect(set.md.map(geo)).toEqual([
      [0, 0, 5, 6],
      [0, 6, 10, 5],
      [0, 11, 5, 3],
    ]);
    expect(defaultLayoutSet([{ i: 'a', x: 0, y: 0, w: 3, h: 4, minW: 2 }], { smMinW: true }).sm[0]!.minW).toBe(2);
  });
});

describe('append rule', () => {
  const saved: LayoutItem[] = [
    { i: 'indices', x: 2, y: 3, w: 6, h: 4 },
    { i: 'crypto', x: 0, y: 10, w: 3, h: 5 },
  ];

  it('appends missing widgets in registry order below the lowest edge, existing items untouched', () => {
    const out = appendMissing(saved, ['macro-dashboard', 'indices', 'crypto', 'movers'], defaults.lg);
    expect(out.slice(0, 2)).toEqual(saved);
    // bottom edge 15; k-th appended at 15 + k × its own height
    expect(out.slice(2).map((it) => [it.i, it.x, it.y, it.w, it.h])).toEqual([
      ['macro-dashboard', 0, 15, 12, 8],
      ['movers', 8, 15 + 6, 4, 6],
    ]);
  });

  it('skips hidden ids and ids without a default; an empty list starts at 0', () => {
    const out = appendMissing([], ['macro-dashboard', 'ghost', 'indices'], defaults.lg, new Set(['macro-dashboard']));
    expect(out.map((it) => [it.i, it.y])).toEqual([['indices', 0]]);
  });

  it('a height of 0 counts as 6 when spacing appended items', () => {
    const out = appendMissing([], ['a', 'b'], [
      { i: 'a', x: 0, y: 0, w: 2, h: 0 },
      { i: 'b', x: 0, y: 0, w: 2, h: 0 },
    ]);
    expect(out.map((it) => it.y)).toEqual([0, 6]);
  });

  it('runs per breakpoint with that breakpoint’s defaults; a hidden widget stays out of all three', () => {
    const hidden = new Set(['movers']);
    const out = appendMissingAll({ lg: saved }, ids, defaults, hidden);
    expect(out.lg).toHaveLength(35);
    expect(out.md).toHaveLength(35);
    expect(out.sm).toHaveLength(35);
    expect(visibleIds(out)).not.toContain('movers');
    // geometry from that breakpoint's defaults, y from the append rule (k = 1, height 4)
    expect(at(out.md, 'indices')).toEqual({ ...at(defaults.md, 'indices'), y: 4 });
    expect(at(out.sm, 'macro-dashboard')).toEqual(at(defaults.sm, 'macro-dashboard'));
  });
});

describe('visible and rendered ids', () => {
  it.each([
    ['lg first', { lg: [{ i: 'crypto', x: 0, y: 0, w: 1, h: 1 }, { i: 'indices', x: 0, y: 1, w: 1, h: 1 }], md: [] }, ['crypto', 'indices'], ['indices', 'crypto']],
    ['md when lg is missing', { md: [{ i: 'movers', x: 0, y: 0, w: 1, h: 1 }] }, ['movers'], ['movers']],
    ['empty list draws all', { lg: [] }, [], ids],
  ])('%s', (_n, set, visible, rendered) => {
    expect(visibleIds(set)).toEqual(visible);
    expect(renderedIds(set, ids)).toEqual(rendered);
  });

  it('an empty list after hiding draws only what is not hidden', () => {
    expect(renderedIds({ lg: [] }, ['a', 'b'], new Set(['a', 'b']))).toEqual([]);
  });
});

describe('breakpoints, equality, placement, parsing', () => {
  it.each([
    [1200, 'lg'],
    [841, 'lg'],
    [840, 'md'],
    [700, 'md'],
    [601, 'md'],
    [600, 'sm'],
    [500, 'sm'],
  ] as const)('width %d is %s', (width, bp) => expect(breakpointForWidth(width)).toBe(bp));

  it('layout equality looks at every field in order', () => {
    const a = [{ i: 'x', x: 0, y: 0, w: 2, h: 2, minW: 1 }];
    expect(sameLayout(a, [{ ...a[0]! }])).toBe(true);
    expect(sameLayout(a, [{ ...a[0]!, minW: undefined }])).toBe(false);
    expect(sameLayout(a, [{ ...a[0]!, h: 3 }])).toBe(false);
    expect(sameLayout(a, [...a, ...a])).toBe(false);
  });

  it('overlaps push down to the bottom edge, gaps never close', () => {
    const out = pushDown([
      { i: 'a', x: 0, y: 0, w: 4, h: 3 },
      { i: 'b', x: 2, y: 1, w: 4, h: 2 }, // overlaps a
      { i: 'c', x: 8, y: 20, w: 2, h: 2 }, // floating in a gap
    ]);
    expect(out.map((it) => [it.i, it.y])).toEqual([
      ['a', 0],
      ['b', 3],
      ['c', 20],
    ]);
  });

  it('the item being dragged keeps its place and pushes what it lands on down', () => {
    const out = pushDown(
      [
        { i: 'a', x: 0, y: 0, w: 4, h: 3 },
        { i: 'dragged', x: 0, y: 1, w: 4, h: 2 },
      ],
      'dragged',
    );
    expect(out.map((it) => [it.i, it.y])).toEqual([
      ['a', 3],
      ['dragged', 1],
    ]);
  });

  it.each([
    ['not JSON object', 'x', null],
    ['array', [], null],
    ['no lists', { foo: 1 }, null],
    ['bad items dropped', { lg: [{ i: 'a', x: 0, y: 0, w: 2, h: 2 }, { i: 3 }, null] }, { lg: [{ i: 'a', x: 0, y: 0, w: 2, h: 2 }] }],
  ])('parse: %s', (_n, raw, want) => expect(parseLayoutSet(raw)).toEqual(want));
});
