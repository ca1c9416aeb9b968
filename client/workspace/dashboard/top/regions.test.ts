import { beforeEach, describe, expect, it, vi } from 'vitest';

// A plain map as local storage, so the module reads it at load.
const saved = new Map<string, string>();
vi.stubGlobal('window', {
  localStorage: {
    getItem: (k: string) => saved.get(k) ?? null,
    setItem: (k: string, v: string) => void saved.set(k, v),
    removeItem: (k: string) => void saved.delete(k),
  },
});

const { parseVisibleRegions, reloadVisibleRegions, toggleRegion, VisibleRegionsStore } = await import('./regions');
const KEY = 'veko.market-status-bar.regions';

describe('visible regions', () => {
  it.each<[string, string | null, string[]]>([
    ['missing', null, ['US', 'EU', 'AS', 'LA']],
    ['unreadable', '{US', ['US', 'EU', 'AS', 'LA']],
    ['not a list', '"US"', ['US', 'EU', 'AS', 'LA']],
    ['empty', '[]', ['US', 'EU', 'AS', 'LA']],
    ['only unknown codes', '["JP", 3, null]', ['US', 'EU', 'AS', 'LA']],
    ['out of order, with unknown codes and repeats', '["LA", "XX", "US", "LA"]', ['US', 'LA']],
    ['one region', '["AS"]', ['AS']],
  ])('%s reads as %j', (_, raw, expected) => expect(parseVisibleRegions(raw)).toEqual(expected));

  beforeEach(() => {
    saved.clear();
    reloadVisibleRegions();
  });

  it('saves each change at once and never hides the last region', () => {
    for (const code of ['US', 'EU', 'AS'] as const) toggleRegion(code);
    expect(VisibleRegionsStore.getState().visible).toEqual(['LA']);
    expect(saved.get(KEY)).toBe('["LA"]');
    toggleRegion('LA');
    expect(VisibleRegionsStore.getState().visible).toEqual(['LA']);
    toggleRegion('EU');
    expect(saved.get(KEY)).toBe('["EU","LA"]');
  });
});
