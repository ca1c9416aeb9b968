import { describe, expect, it } from 'vitest';
import type { AssetRef } from '../../shared/asset/assetRef';
import type { WatchlistFolder } from '../../watchlists';
import { placeMenu } from './ContextMenu';
import { currencyPrice, dayChange, exchangeLabel, rowBadges, watchlistPrice } from './format';
import { changeOver, perfKey, perfText, readBars } from './perf';
import { bodyRows, clickSelect, EMPTY_SELECTION, folderAssets, pickerFolders, visibleOrder } from './tree';
import { clampHeight, readSavedHeight } from './WatchlistSection';

const asset = (symbol: string): AssetRef => ({ symbol, name: symbol, type: 'STOCK' });
const folder = (id: string, parentId: string | null, items: string[], expanded = true): WatchlistFolder => ({ id, name: id, parentId, items, expanded });

describe('the watchlist body', () => {
  // tech (expanded) > chips (expanded) > NVDA ; tech holds AAPL ; closed (collapsed) holds MSFT, TSLA ; GONE is filed but not in the group
  const items = ['AAPL', 'NVDA', 'MSFT', 'TSLA', 'AMZN', 'META'].map(asset);
  const folders = [
    folder('tech', null, ['AAPL', 'GONE']),
    folder('chips', 'tech', ['NVDA', 'AAPL']),
    folder('closed', null, ['MSFT', 'TSLA'], false),
  ];

  it('shows root folders as trees, sub-folders before own items, then unfiled items; collapsed folders hide theirs', () => {
    const rows = bodyRows(folders, items);
    expect(rows.map((r) => (r.kind === 'folder' ? `${'  '.repeat(r.depth)}[${r.folder.id} ${r.count}]` : `${'  '.repeat(r.depth)}${r.asset.symbol}`))).toEqual([
      '[tech 2]',
      '  [chips 2]',
      '    NVDA',
      '    AAPL',
      '  AAPL',
      '[closed 2]',
      'AMZN',
      'META',
    ]);
    expect(visibleOrder(rows)).toEqual(['NVDA', 'AAPL', 'AAPL', 'AMZN', 'META']);
    // Rows inside a folder stand for their innermost folder as drop targets.
    expect(rows.filter((r) => r.kind === 'item').map((r) => r.kind === 'item' && r.folderId)).toEqual(['chips', 'chips', 'tech', null, null]);
  });

  it('a folder drag carries the distinct assets of its subtree that are in the group', () => {
    expect(folderAssets(folders, items, 'tech').map((a) => a.symbol)).toEqual(['AAPL', 'NVDA']);
    expect(folderAssets(folders, items, 'closed').map((a) => a.symbol)).toEqual(['MSFT', 'TSLA']);
  });

  it('a parent that does not exist, or a cycle in stored data, neither hides nor repeats folders', () => {
    const odd = [folder('a', 'b', []), folder('b', 'a', []), folder('c', 'missing', ['AMZN'])];
    const rows = bodyRows(odd, items);
    expect(rows.filter((r) => r.kind === 'folder').map((r) => r.kind === 'folder' && r.folder.id)).toEqual(['a', 'b', 'c']);
    expect(pickerFolders(folders, 'tech').map((p) => p.folder.id)).toEqual(['closed']);
    expect(pickerFolders(folders, null).map((p) => [p.folder.id, p.depth])).toEqual([['tech', 0], ['chips', 1], ['closed', 0]]);
  });

  it('selection: shift selects the visible range from the anchor, ctrl toggles, shift without anchor selects one', () => {
    const order = visibleOrder(bodyRows(folders, items));
    const cases: Array<{ name: string; steps: Array<[string, 'range' | 'toggle']>; want: string[] }> = [
      { name: 'shift without anchor', steps: [['AMZN', 'range']], want: ['AMZN'] },
      { name: 'first to last visible: not the collapsed folder', steps: [['NVDA', 'toggle'], ['META', 'range']], want: ['NVDA', 'AAPL', 'AMZN', 'META'] },
      { name: 'backwards range', steps: [['META', 'toggle'], ['AAPL', 'range']], want: ['META', 'AAPL', 'AMZN'] },
      { name: 'ctrl toggles off', steps: [['NVDA', 'toggle'], ['AMZN', 'toggle'], ['NVDA', 'toggle']], want: ['AMZN'] },
    ];
    for (const c of cases) {
      let sel = EMPTY_SELECTION;
      for (const [symbol, mode] of c.steps) sel = clickSelect(sel, symbol, mode, order);
      expect(sel.symbols, c.name).toEqual(c.want);
    }
  });
});

describe('row formats', () => {
  it('badges: exchange label, non-USD currency, kind', () => {
    expect(rowBadges({ symbol: 'SAN.MC', name: 'Santander', type: 'STOCK', exchange: 'mc', currency: 'EUR' }).map((b) => b.text)).toEqual(['MADRID', 'EUR', 'STK']);
    expect(exchangeLabel('xyz')).toBe('XYZ');
    expect(rowBadges({ symbol: 'BTC-USD', name: 'Bitcoin', type: 'CRYPTO', exchange: 'CRYPTO' }).map((b) => b.text)).toEqual(['CRY']);
  });

  it('prices and changes', () => {
    expect(dayChange(1.254)).toBe('+1.25%');
    expect(dayChange(0)).toBe('+0.00%');
    expect(dayChange(-0.4)).toBe('-0.40%');
    expect(dayChange(undefined)).toBe('--');
    expect(watchlistPrice({ symbol: 'EURUSD=X', name: 'EUR/USD', type: 'FOREX', price: 1.08456 })).toBe('1.0846');
    expect(watchlistPrice({ symbol: 'AAPL', name: 'Apple', type: 'STOCK', price: 1234.5 }, 'en-US')).toBe('$1,234.50');
    expect(watchlistPrice({ symbol: 'AAPL', name: 'Apple', type: 'STOCK' })).toBeNull();
    expect(currencyPrice(-3.5, 'NOT A CODE', 'en-US')).toBe('-$3.50');
  });

  it('menus stay inside the window', () => {
    expect(placeMenu(100, 100, 150, 200, 1000, 800)).toEqual({ left: 100, top: 100 });
    expect(placeMenu(950, 700, 150, 200, 1000, 800)).toEqual({ left: 800, top: 500 });
    expect(placeMenu(100, 150, 150, 200, 200, 300)).toEqual({ left: 4, top: 4 });
  });

  it('the saved watchlist height: unreadable or zero falls back to 200; the handle stays between 80 px and 60 %', () => {
    expect([null, '0', 'abc', '320'].map(readSavedHeight)).toEqual([200, 200, 200, 320]);
    expect(clampHeight(5000, 1000)).toBe(600);
    expect(clampHeight(-50, 1000)).toBe(80);
  });
});

describe('performance table', () => {
  const day = 86_400;
  const bars = Array.from({ length: 200 }, (_, i) => ({ time: 1_700_000_000 + i * day, open: 100 + i, close: 101 + i }));

  it('changes over 5, 30 and 180 days from the open of the first bar in the window', () => {
    // Last bar: i = 199, close 300. 5 days back: first bar with i >= 194, open 294.
    expect(changeOver(bars, 5)).toBeCloseTo(((300 - 294) / 294) * 100);
    expect(changeOver(bars, 180)).toBeCloseTo(((300 - 119) / 119) * 100);
    expect(changeOver(bars.slice(0, 1), 5)).toBeNull();
    expect(changeOver([{ time: 0, open: 0, close: 1 }, { time: day, open: 1, close: 2 }], 5)).toBeNull();
    expect(perfText(12.345)).toBe('+12.3%');
    expect(perfText(-0.04)).toBe('-0.0%');
    expect(perfText(null)).toBe('--');
  });

  it('reads bars in each answer form, in time order', () => {
    expect(readBars([{ time: 20, open: 1, close: 2 }, { time: 10, open: 3, close: 4 }]).map((b) => b.time)).toEqual([10, 20]);
    expect(readBars({ data: [{ date: '2026-01-02', open: 1, close: 2 }] })).toEqual([{ time: Date.parse('2026-01-02') / 1000, open: 1, close: 2 }]);
    expect(readBars({ nothing: true })).toEqual([]);
  });

  it('recomputes only when the set of symbols changes', () => {
    const a = [{ ...asset('B'), price: 1 }, asset('A')];
    expect(perfKey(a)).toBe(perfKey([asset('A'), { ...asset('B'), price: 2 }]));
    expect(perfKey(a)).not.toBe(perfKey([...a, asset('C')]));
  });
});
