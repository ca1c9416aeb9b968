import { describe, expect, it } from 'vitest';
import { createCommandPaletteStore, parseRecents, RECENTS_LIMIT, type RecentCommand } from './store';

function fixture(stored: unknown = []) {
  let t = 1000;
  const saved: RecentCommand[][] = [];
  const store = createCommandPaletteStore({ load: () => stored, save: (r) => saved.push(r), now: () => ++t });
  const push = (id: string, query = id) => store.getState().pushRecent({ id, label: `L ${id}`, hint: `H ${id}`, kind: 'asset', query });
  return { store, saved, push, ids: () => store.getState().recents.map((r) => r.id) };
}

describe('recent commands', () => {
  it('newest first, one entry per id moved to the top, at most five, each push saved', () => {
    const { store, saved, push, ids } = fixture();
    for (const id of ['a', 'b', 'c', 'd', 'e', 'f']) push(id);
    expect(ids()).toEqual(['f', 'e', 'd', 'c', 'b']);
    push('c', 'new text');
    expect(ids()).toEqual(['c', 'f', 'e', 'd', 'b']);
    const top = store.getState().recents[0];
    expect(top).toEqual({ id: 'c', label: 'L c', hint: 'H c', kind: 'asset', query: 'new text', executedAt: 1007 });
    expect(saved.at(-1)).toEqual(store.getState().recents);
    expect(saved.every((s) => s.length <= RECENTS_LIMIT)).toBe(true);
    store.getState().clearRecents();
    expect(saved.at(-1)).toEqual([]);
  });

  it.each<[string, unknown, string[]]>([
    ['not a list', { id: 'a' }, []],
    ['text', 'garbage', []],
    [
      'bad entries dropped, good ones kept in order',
      [
        { id: 'a', label: 'A', hint: 'h', query: 'a', executedAt: 3 },
        { id: 'b', label: 'B', executedAt: 2 },
        { id: 'c', label: 'C', hint: 'h', executedAt: '1' },
        null,
        { id: 'd', label: 'D', hint: 'h', executedAt: 1 },
      ],
      ['a', 'd'],
    ],
    ['more than five kept to five', Array.from({ length: 8 }, (_, i) => ({ id: `${i}`, label: 'x', hint: 'y', executedAt: i })), ['0', '1', '2', '3', '4']],
  ])('stored %s', (_name, stored, want) => {
    expect(fixture(stored).ids()).toEqual(want);
    expect(parseRecents(stored).every((r) => typeof r.query === 'string')).toBe(true);
  });

  it('opening, typing and closing reset the selection and the text', () => {
    const { store } = fixture();
    const s = () => store.getState();
    s().openPalette('/alert');
    expect([s().open, s().query, s().selectedIndex]).toEqual([true, '/alert', 0]);
    s().setSelectedIndex(3);
    s().setQuery('nv');
    expect(s().selectedIndex).toBe(0);
    s().setSelectedIndex(2);
    s().toggle();
    expect([s().open, s().query, s().selectedIndex]).toEqual([false, '', 0]);
    s().toggle();
    expect([s().open, s().query]).toEqual([true, '']);
  });
});
