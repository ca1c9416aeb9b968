import { describe, expect, it } from 'vitest';
import { parseAssetTabRecord as parseTabRecord } from '../../shared/tabs/tabKinds';
import { anchorsFor } from './catalogue';

describe('the section a tab returns to', () => {
  it.each([
    ['a saved section comes back with the tab', { section: 'fundamentals' }, 'fundamentals'],
    ['a section without an anchor is still kept', { section: 'overview' }, 'overview'],
    ['no section, none restored', {}, undefined],
    ['a non-text section is dropped', { section: 7 }, undefined],
  ])('%s', (_n, extra, want) => {
    const rec = parseTabRecord({ id: 'STOCK-NVDA', params: { asset: { symbol: 'NVDA', type: 'STOCK', name: 'NVIDIA' }, ...extra } });
    expect(rec?.params.section).toBe(want);
    expect(rec?.params.asset).toMatchObject({ symbol: 'NVDA' });
  });

  it('stock anchors cover what the palette and notes events name', () => {
    const anchors = anchorsFor('STOCK');
    for (const a of ['chart', 'notes', 'technicals', 'fundamentals', 'earnings', 'analysts', 'profile', 'dividends', 'options']) expect(anchors.has(a)).toBe(true);
  });
});
