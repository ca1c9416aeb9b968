import { describe, expect, it } from 'vitest';
import { inferAssetType, resolveSymbolAlias, normalizeAssetType } from './assetRef';
import {
  ASSET_DRAG_TYPE,
  FOLDER_DRAG_TYPE,
  FOLDER_MOVE_DRAG_TYPE,
  dragKind,
  readAssetDrag,
  readFolderDrag,
  readFolderMoveDrag,
  setFolderDrag,
} from '../dnd/dragPayload';

describe('inferAssetType', () => {
  it.each([
    ['eurusd', 'FOREX'],
    ['EURUSD=X', 'FOREX'],
    ['BTC', 'CRYPTO'],
    ['sol-usdt', 'CRYPTO'],
    ['GC=F', 'COMMODITY'],
    ['GOLD', 'COMMODITY'],
    ['^GSPC', 'STOCK'],
    ['ASML.AS', 'STOCK'],
    ['GOOGL1', 'STOCK'],
    ['', 'STOCK'],
  ])('%s is %s', (symbol, type) => expect(inferAssetType(symbol)).toBe(type));
});

describe('resolveSymbolAlias', () => {
  it.each([
    ['bitcoin', 'BTC-USD'],
    [' spx ', '^GSPC'],
    ['s&p', '^GSPC'],
    ['natgas', 'NG=F'],
    ['msft', 'MSFT'],
    ['constructor', 'CONSTRUCTOR'],
  ])('%s resolves to %s', (text, symbol) => expect(resolveSymbolAlias(text)).toBe(symbol));

  it('upper-cases search kinds and rejects unknown ones', () => {
    expect(normalizeAssetType('crypto')).toBe('CRYPTO');
    expect(normalizeAssetType('bond')).toBeNull();
  });
});

class FakeTransfer {
  data = new Map<string, string>();
  effectAllowed = 'none';
  get types() {
    return [...this.data.keys()];
  }
  setData(t: string, v: string) {
    this.data.set(t, v);
  }
  getData(t: string) {
    return this.data.get(t) ?? '';
  }
}

describe('drag payloads', () => {
  it('a folder drag carries the move id, its unique assets and its first asset', () => {
    const dt = new FakeTransfer();
    const aapl = { symbol: 'AAPL', type: 'STOCK' as const, name: 'Apple', price: 3 } as never;
    setFolderDrag(dt as never, 'folder-3', {
      name: 'Tech',
      assets: [aapl, { symbol: 'BTC-USD', type: 'CRYPTO', name: 'Bitcoin' }, aapl],
    });
    expect(dt.effectAllowed).toBe('copyMove');
    expect(dragKind(dt)).toBe('folder');
    expect(readFolderMoveDrag(dt)).toBe('folder-3');
    expect(readFolderDrag(dt)?.assets.map((a) => a.symbol)).toEqual(['AAPL', 'BTC-USD']);
    expect(JSON.parse(dt.getData(ASSET_DRAG_TYPE))).toEqual({ symbol: 'AAPL', type: 'STOCK', name: 'Apple' });
  });

  it('an empty folder sets no asset', () => {
    const dt = new FakeTransfer();
    setFolderDrag(dt as never, 'folder-1', { name: 'Empty', assets: [] });
    expect(dt.data.has(ASSET_DRAG_TYPE)).toBe(false);
  });

  it.each([
    ['not json', '{symbol'],
    ['unknown kind', '{"symbol":"AAPL","type":"BOND"}'],
    ['missing symbol', '{"type":"STOCK"}'],
    ['a list', '[1,2]'],
    ['null', 'null'],
  ])('ignores a malformed payload: %s', (_label, text) => {
    const dt = new FakeTransfer();
    dt.setData(ASSET_DRAG_TYPE, text);
    dt.setData(FOLDER_MOVE_DRAG_TYPE, text);
    dt.setData(FOLDER_DRAG_TYPE, text);
    expect(readAssetDrag(dt)).toBeNull();
    expect(readFolderMoveDrag(dt)).toBeNull();
    expect(readFolderDrag(dt)).toBeNull();
  });

  it('drops bad entries of a folder but keeps the good ones, names defaulting to the symbol', () => {
    const dt = new FakeTransfer();
    dt.setData(FOLDER_DRAG_TYPE, '{"name":"X","assets":[{"symbol":"ETH-USD","type":"CRYPTO"},7,{"symbol":""}]}');
    expect(readFolderDrag(dt)).toEqual({ name: 'X', assets: [{ symbol: 'ETH-USD', type: 'CRYPTO', name: 'ETH-USD' }] });
  });
});
