import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  ACTIVE_WATCHLIST_ID_KEY,
  FOLDERS_DIRTY_KEY,
  FOLDERS_KEY,
  FOLDERS_MIGRATED_KEY,
  RECENTLY_VIEWED_KEY,
  WATCHLIST_GROUPS_KEY,
  WATCHLIST_GROUPS_OWNER_KEY,
} from '../core/persist/keys';
import { createAssetStore, FOLDER_SAVE_DELAY_MS, type AssetApi, type AssetStoreApi, type WatchlistGroup } from './assetStore';

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  json(k: string) {
    const v = this.map.get(k);
    return v === undefined ? undefined : JSON.parse(v);
  }
}

type Handler = (body: unknown, path: string) => unknown;
const refused = (status: number) => () => {
  throw Object.assign(new Error(`refused: ${status}`), { status });
};
const offline = () => {
  throw new TypeError('Failed to fetch');
};

/** A backend answering by "METHOD /path" (query included), recording every call. */
function fakeApi(routes: Record<string, Handler> = {}) {
  const calls: Array<{ method: string; path: string; body?: unknown }> = [];
  const held: Array<() => void> = [];
  let hold = false;
  const answer = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    if (hold) await new Promise<void>((r) => held.push(r));
    const exact = routes[`${method} ${path}`];
    const prefix = Object.entries(routes).find(([k]) => k.endsWith('*') && `${method} ${path}`.startsWith(k.slice(0, -1)))?.[1];
    const route = exact ?? prefix;
    if (!route) throw Object.assign(new Error(`${method} ${path}: 404`), { status: 404 });
    return route(body, path);
  };
  const api: AssetApi = {
    get: (p) => answer('GET', p) as never,
    post: (p, b) => answer('POST', p, b) as never,
    put: (p, b) => answer('PUT', p, b) as never,
    patch: (p, b) => answer('PATCH', p, b) as never,
    delete: (p) => answer('DELETE', p) as never,
  };
  return {
    api,
    routes,
    calls,
    /** Requests wait until `release` while held. */
    hold() {
      hold = true;
    },
    release() {
      hold = false;
      held.splice(0).forEach((r) => r());
    },
    of: (method: string, prefix = '') => calls.filter((c) => c.method === method && c.path.startsWith(prefix)),
  };
}

function setup(opts: { storage?: MemoryStorage; routes?: Record<string, Handler>; lang?: string; now?: () => number } = {}) {
  const storage = opts.storage ?? new MemoryStorage();
  const backend = fakeApi(opts.routes);
  const toasts: string[] = [];
  const events: Array<[string, Record<string, string>]> = [];
  const store = createAssetStore({
    api: backend.api,
    storage,
    track: (name, params) => events.push([name, params]),
    toast: (_kind, message) => toasts.push(message),
    systemLanguage: () => opts.lang ?? 'en-US',
    now: opts.now ?? (() => 1_000_000),
  });
  return { store, storage, backend, toasts, events, s: () => store.getState() };
}

const serverGroup = (id: string, name: string, items: Array<[string, string]> = []) => ({
  id,
  name,
  items: items.map(([symbol, itemId]) => ({ id: itemId, symbol, name: symbol, assetType: 'STOCK', currentPrice: 10, dayChangePercent: 1 })),
});
const symbolsOf = (g: WatchlistGroup | null | undefined) => g?.symbols.map((s) => s.symbol);
const settle = (store: AssetStoreApi) => store.idle();

describe('initial state', () => {
  it('with no keys is one active local "Main"; a legacy list becomes it; a stored set wins', () => {
    const empty = setup();
    expect(empty.s().watchlists).toEqual([{ id: 'local-main', name: 'Main', symbols: [], itemIdMap: {} }]);
    expect(empty.s().watchlistId).toBe('local-main');
    expect(empty.storage.map.size).toBe(0); // nothing written until a change

    const legacy = new MemoryStorage();
    legacy.setItem('veko:watchlist', JSON.stringify(['AAPL', { symbol: 'BTC-USD', name: 'Bitcoin', type: 'CRYPTO' }]));
    legacy.setItem('veko:itemIdMap', JSON.stringify({ AAPL: 'i1' }));
    legacy.setItem('veko:watchlistId', 'w9');
    const fromLegacy = setup({ storage: legacy }).s();
    expect(fromLegacy.watchlistId).toBe('w9');
    expect(fromLegacy.watchlist.map((a) => [a.symbol, a.type])).toEqual([['AAPL', 'STOCK'], ['BTC-USD', 'CRYPTO']]);
    expect(fromLegacy.itemIdMap).toEqual({ AAPL: 'i1' });

    const stored = new MemoryStorage();
    stored.setItem(WATCHLIST_GROUPS_KEY, JSON.stringify([{ id: 'a', name: 'A', symbols: [], itemIdMap: {} }, { id: 'b', name: 'B', symbols: [{ symbol: 'NVDA', name: 'NVIDIA', type: 'STOCK' }], itemIdMap: {} }, { bad: true }]));
    stored.setItem(ACTIVE_WATCHLIST_ID_KEY, 'b');
    stored.setItem(FOLDERS_KEY, '{not json');
    const restored = setup({ storage: stored }).s();
    expect(restored.watchlists.map((g) => g.id)).toEqual(['a', 'b']);
    expect(symbolsOf(restored.watchlists[1])).toEqual(['NVDA']);
    expect(restored.watchlistId).toBe('b');
    expect(restored.folders).toEqual([]);
  });
});

describe('optimistic item edits', () => {
  const withServerGroup = () => {
    const storage = new MemoryStorage();
    storage.setItem(WATCHLIST_GROUPS_KEY, JSON.stringify([{ id: 'w1', name: 'Main', symbols: [{ symbol: 'AAPL', name: 'Apple', type: 'STOCK' }], itemIdMap: { AAPL: 'i-aapl' } }]));
    storage.setItem(ACTIVE_WATCHLIST_ID_KEY, 'w1');
    return storage;
  };
  const cases: Array<{
    name: string;
    route: Handler;
    edit: (t: ReturnType<typeof setup>) => void;
    during: string[];
    after: string[];
    ids: Record<string, string>;
    toasts: string[];
  }> = [
    {
      name: 'add, accepted: the item id and the server quote are kept',
      route: () => ({ id: 'i-nvda', name: 'NVIDIA Corporation', currentPrice: 120.5, dayChangePercent: 2.1, currency: 'USD' }),
      edit: (t) => t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' }),
      during: ['AAPL', 'NVDA'],
      after: ['AAPL', 'NVDA'],
      ids: { AAPL: 'i-aapl', NVDA: 'i-nvda' },
      toasts: [],
    },
    {
      name: 'add, refused with 400: undone with the toast',
      route: refused(400),
      edit: (t) => t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' }),
      during: ['AAPL', 'NVDA'],
      after: ['AAPL'],
      ids: { AAPL: 'i-aapl' },
      toasts: ['Could not save NVDA to watchlist.'],
    },
    {
      name: 'add, network failure: undone with the toast',
      route: offline,
      edit: (t) => t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' }),
      during: ['AAPL', 'NVDA'],
      after: ['AAPL'],
      ids: { AAPL: 'i-aapl' },
      toasts: ['Could not save NVDA to watchlist.'],
    },
    {
      name: 'remove, accepted',
      route: () => ({ deleted: true }),
      edit: (t) => t.s().removeFromWatchlist('AAPL'),
      during: [],
      after: [],
      ids: {},
      toasts: [],
    },
    {
      name: 'remove, refused with 403: the symbol comes back with its item id',
      route: refused(403),
      edit: (t) => t.s().removeFromWatchlist('AAPL'),
      during: [],
      after: ['AAPL'],
      ids: { AAPL: 'i-aapl' },
      toasts: ['Could not save AAPL to watchlist.'],
    },
    {
      name: 'remove, network failure: the symbol comes back',
      route: offline,
      edit: (t) => t.s().removeFromWatchlist('AAPL'),
      during: [],
      after: ['AAPL'],
      ids: { AAPL: 'i-aapl' },
      toasts: ['Could not save AAPL to watchlist.'],
    },
    {
      name: 'remove of an item another device already deleted (404) stays removed',
      route: refused(404),
      edit: (t) => t.s().removeFromWatchlist('AAPL'),
      during: [],
      after: [],
      ids: {},
      toasts: [],
    },
  ];
  it.each(cases)('$name', async ({ route, edit, during, after, ids, toasts }) => {
    const t = setup({
      storage: withServerGroup(),
      routes: { 'POST /watchlists/w1/items': route, 'DELETE /watchlists/w1/items/i-aapl': route, 'GET /watchlists/all': () => [serverGroup('w1', 'Main', [['AAPL', 'i-aapl']])] },
    });
    t.backend.hold();
    edit(t);
    expect(symbolsOf(t.s().watchlists[0])).toEqual(during);
    expect(symbolsOf(t.storage.json(WATCHLIST_GROUPS_KEY)[0])).toEqual(during); // saved before the answer
    t.backend.release();
    await settle(t.store);
    expect(t.s().watchlist.map((a) => a.symbol)).toEqual(after);
    expect(t.s().itemIdMap).toEqual(ids);
    expect(symbolsOf(t.storage.json(WATCHLIST_GROUPS_KEY)[0])).toEqual(after);
    expect(t.toasts).toEqual(toasts);
  });

  it('the failed-save toast follows the system language', async () => {
    const t = setup({ storage: withServerGroup(), lang: 'es-ES', routes: { 'POST /watchlists/w1/items': refused(400) } });
    t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' });
    await settle(t.store);
    expect(t.toasts).toEqual(['No se pudo guardar NVDA en la watchlist.']);
  });

  it('an add without a price asks for a refresh; the accepted quote is merged', async () => {
    const t = setup({
      storage: withServerGroup(),
      routes: {
        'POST /watchlists/w1/items': () => ({ id: 'i-x' }),
        'GET /watchlists/all': () => [serverGroup('w1', 'Main', [['AAPL', 'i-aapl'], ['XOM', 'i-x']])],
      },
    });
    t.s().addToWatchlist({ symbol: 'XOM', name: 'XOM', type: 'STOCK', price: 5 });
    expect(t.s().watchlist[1]).toEqual({ symbol: 'XOM', name: 'XOM', type: 'STOCK' }); // no quote fields copied
    await settle(t.store);
    expect(t.backend.of('GET', '/watchlists/all')).toHaveLength(1);
    expect(t.s().watchlist[1].price).toBe(10);
  });

  it('fields a bare add answer lacks keep what the symbol had, without empty keys', async () => {
    // No list route: the refresh fails and the merged answer is what stays.
    const t = setup({ storage: withServerGroup(), routes: { 'POST /watchlists/w1/items': () => ({ id: 'i-x', currency: 'USD' }) } });
    t.s().addToWatchlist({ symbol: 'XOM', name: 'Exxon', type: 'STOCK', exchange: 'NYSE' });
    await settle(t.store);
    expect(t.s().watchlist[1]).toStrictEqual({ symbol: 'XOM', name: 'Exxon', type: 'STOCK', exchange: 'NYSE', currency: 'USD' });
    expect(t.s().itemIdMap.XOM).toBe('i-x');
  });

  it('adding a symbol already there does nothing; removing one that is absent only reports it', async () => {
    const t = setup({ storage: withServerGroup() });
    t.s().addToWatchlist({ symbol: 'AAPL', name: 'Apple', type: 'STOCK' });
    t.s().removeFromWatchlist('TSLA');
    await settle(t.store);
    expect(t.events).toEqual([['watchlist_asset_removed', { symbol: 'TSLA' }]]);
    expect(t.backend.calls).toEqual([]);
    expect(t.s().watchlist.map((a) => a.symbol)).toEqual(['AAPL']);
  });

  it('a symbol removed while its add is on the way is deleted again when the id arrives', async () => {
    const t = setup({
      storage: withServerGroup(),
      routes: { 'POST /watchlists/w1/items': () => ({ id: 'i-n', currentPrice: 1 }), 'DELETE /watchlists/w1/items/i-n': () => ({}) },
    });
    t.backend.hold();
    t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' });
    t.s().removeFromWatchlist('NVDA');
    t.backend.release();
    await settle(t.store);
    await Promise.resolve();
    await settle(t.store);
    expect(t.s().watchlist.map((a) => a.symbol)).toEqual(['AAPL']);
    expect(t.backend.of('DELETE').map((c) => c.path)).toEqual(['/watchlists/w1/items/i-n']);
    expect(t.toasts).toEqual([]);
  });

  it('a refresh while an add and a remove are on their way keeps both edits', async () => {
    const t = setup({
      storage: withServerGroup(),
      routes: {
        'GET /watchlists/all': () => [serverGroup('w1', 'Main', [['AAPL', 'i-aapl']])],
        'POST /watchlists/w1/items': () => ({ id: 'i-n', currentPrice: 1 }),
        'DELETE /watchlists/w1/items/i-aapl': () => ({}),
      },
    });
    t.backend.hold();
    t.s().addToWatchlist({ symbol: 'NVDA', name: 'NVDA', type: 'STOCK' });
    t.s().removeFromWatchlist('AAPL');
    const refresh = t.s().refreshPrices();
    t.backend.release();
    await refresh;
    await settle(t.store);
    expect(t.s().watchlist.map((a) => a.symbol)).toEqual(['NVDA']);
    expect(t.s().itemIdMap).toEqual({ NVDA: 'i-n' });
  });
});

describe('local groups', () => {
  it('two quick adds to the local "Main" make one server watchlist and two items, and the new id is saved', async () => {
    let n = 0;
    const t = setup({
      routes: {
        'POST /watchlists': (b) => ({ id: 'w-new', name: (b as { name: string }).name }),
        'POST /watchlists/w-new/items': (b) => ({ id: `i${++n}`, currentPrice: 1, symbol: (b as { symbol: string }).symbol }),
      },
    });
    t.backend.hold();
    t.s().addToWatchlist({ symbol: 'AAPL', name: 'AAPL', type: 'STOCK' });
    t.s().addToWatchlist({ symbol: 'BTC-USD', name: 'BTC-USD', type: 'CRYPTO' });
    t.backend.release();
    await settle(t.store);
    expect(t.backend.of('POST', '/watchlists').filter((c) => c.path === '/watchlists')).toEqual([{ method: 'POST', path: '/watchlists', body: { name: 'Main' } }]);
    expect(t.backend.of('POST', '/watchlists/w-new/items').map((c) => c.body)).toEqual([
      { symbol: 'AAPL', type: 'STOCK' },
      { symbol: 'BTC-USD', type: 'CRYPTO' },
    ]);
    expect(t.s().watchlistId).toBe('w-new');
    expect(t.s().itemIdMap).toEqual({ AAPL: 'i1', 'BTC-USD': 'i2' });
    expect(t.storage.getItem(ACTIVE_WATCHLIST_ID_KEY)).toBe('w-new');
    expect(t.events.map((e) => e[0])).toEqual(['watchlist_asset_added', 'watchlist_asset_added']);
  });

  it('a failed promotion takes each added symbol back with the toast', async () => {
    const t = setup({ routes: { 'POST /watchlists': refused(500) } });
    t.s().addToWatchlist({ symbol: 'AAPL', name: 'AAPL', type: 'STOCK' });
    await settle(t.store);
    expect(t.s().watchlists).toEqual([{ id: 'local-main', name: 'Main', symbols: [], itemIdMap: {} }]);
    expect(t.toasts).toEqual(['Could not save AAPL to watchlist.']);
  });
});

describe('groups', () => {
  const three = () => {
    const storage = new MemoryStorage();
    storage.setItem(
      WATCHLIST_GROUPS_KEY,
      JSON.stringify(['a', 'b', 'c'].map((id) => ({ id, name: id.toUpperCase(), symbols: [], itemIdMap: {} }))),
    );
    storage.setItem(ACTIVE_WATCHLIST_ID_KEY, 'c');
    return storage;
  };

  it('create validates, waits for the server id and makes the group active', async () => {
    const t = setup({ storage: three(), routes: { 'POST /watchlists': () => ({ id: 'd', name: 'Energy' }) } });
    await expect(t.s().createWatchlistGroup('  ')).rejects.toThrow('Watchlist name is required');
    await expect(t.s().createWatchlistGroup(' a ')).rejects.toThrow('Watchlist "a" already exists');
    expect(await t.s().createWatchlistGroup(' Energy ')).toBe('d');
    expect(t.backend.calls).toEqual([{ method: 'POST', path: '/watchlists', body: { name: 'Energy' } }]);
    expect(t.s().watchlistId).toBe('d');
    expect(t.storage.getItem(ACTIVE_WATCHLIST_ID_KEY)).toBe('d');
  });

  it('a refused rename shows the old name again and keeps other changes made meanwhile', async () => {
    const t = setup({
      storage: three(),
      routes: {
        'PATCH /watchlists/b': (b) => ((b as { name: string }).name === 'Bonds' ? refused(400)() : {}),
        'POST /watchlists/a/items': () => ({ id: 'i', currentPrice: 1 }),
      },
    });
    await expect(t.s().renameWatchlistGroup('b', 'c')).rejects.toThrow('Watchlist "c" already exists');
    await t.s().renameWatchlistGroup('b', 'b'); // its own name in another case is allowed
    t.backend.hold();
    const rename = t.s().renameWatchlistGroup('b', 'Bonds');
    expect(t.s().watchlists[1].name).toBe('Bonds');
    t.s().setActiveWatchlist('a');
    t.s().addToWatchlist({ symbol: 'AAPL', name: 'AAPL', type: 'STOCK' });
    t.backend.release();
    await expect(rename).rejects.toThrow('refused: 400');
    await settle(t.store);
    expect(t.s().watchlists.map((g) => g.name)).toEqual(['A', 'b', 'C']);
    expect(symbolsOf(t.s().watchlists[0])).toEqual(['AAPL']);
  });

  it('delete moves the active id to the neighbour, refuses the last group, and a refusal restores all', async () => {
    const t = setup({ storage: three(), routes: { 'DELETE /watchlists/c': () => ({}), 'DELETE /watchlists/a': refused(500), 'DELETE /watchlists/b': () => ({}) } });
    await t.s().deleteWatchlistGroup('c'); // the active third: the second becomes active
    expect(t.s().watchlistId).toBe('b');
    t.s().setActiveWatchlist('a');
    await expect(t.s().deleteWatchlistGroup('a')).rejects.toThrow('refused: 500');
    expect(t.s().watchlists.map((g) => g.id)).toEqual(['a', 'b']);
    expect(t.s().watchlistId).toBe('a');
    await t.s().deleteWatchlistGroup('b');
    await expect(t.s().deleteWatchlistGroup('a')).rejects.toThrow('Cannot delete the last watchlist');
    expect(t.s().watchlists.map((g) => g.id)).toEqual(['a']);
  });

  it('full load: falls back to the default list, keeps local groups on an empty answer, and gives way to the server', async () => {
    const t = setup({ routes: { 'GET /watchlists/all': refused(500), 'GET /watchlists/default': () => serverGroup('w1', 'Main', [['AAPL', 'i1']]), 'GET /watchlists/folders': () => [] } });
    await t.s().loadWatchlist();
    expect(t.s().watchlists.map((g) => g.id)).toEqual(['w1']);
    expect(t.s().itemIdMap).toEqual({ AAPL: 'i1' });
    expect(t.storage.getItem(ACTIVE_WATCHLIST_ID_KEY)).toBe('w1');

    const empty = setup({ storage: three(), routes: { 'GET /watchlists/all': () => [], 'GET /watchlists/folders': () => [] } });
    await empty.s().loadWatchlist();
    expect(empty.s().watchlists.map((g) => g.id)).toEqual(['a', 'b', 'c']);
  });

  it('a refresh drops a group another device deleted and shows a renamed one; reads are coalesced', async () => {
    let now = 1_000_000;
    const t = setup({ storage: three(), now: () => now, routes: { 'GET /watchlists/all': () => [serverGroup('a', 'Renamed'), serverGroup('b', 'B')] } });
    await Promise.all([t.s().refreshPrices(), t.s().refreshPrices(), t.s().refreshPrices()]);
    expect(t.backend.of('GET', '/watchlists/all')).toHaveLength(1);
    expect(t.s().watchlists.map((g) => g.name)).toEqual(['Renamed', 'B']);
    expect(t.s().watchlistId).toBe('a'); // the active "c" is gone: the first group
    await t.s().refreshPrices();
    expect(t.backend.of('GET', '/watchlists/all')).toHaveLength(1); // reused within 2 s
    now += 2000;
    await t.s().refreshPrices();
    expect(t.backend.of('GET', '/watchlists/all')).toHaveLength(2);
  });

  it('a restored local group with symbols stays beside the server groups and is sent to the server', async () => {
    const storage = new MemoryStorage();
    storage.setItem(WATCHLIST_GROUPS_KEY, JSON.stringify([{ id: 'local-9', name: 'Ideas', symbols: [{ symbol: 'TSLA', name: 'TSLA', type: 'STOCK' }], itemIdMap: {}, pendingSync: true }]));
    let create: () => void = () => {};
    const t = setup({
      storage,
      routes: {
        'GET /watchlists/all': () => [serverGroup('w1', 'Main')],
        'GET /watchlists/folders': () => [],
        'POST /watchlists': () => new Promise((r) => (create = () => r({ id: 'w2', name: 'Ideas' }))),
        'POST /watchlists/w2/items': () => ({ id: 'i-t', currentPrice: 1 }),
      },
    });
    await t.s().loadWatchlist();
    expect(t.s().watchlists.map((g) => [g.id, g.pendingSync ?? false])).toEqual([['w1', false], ['local-9', true]]);
    create();
    await settle(t.store);
    expect(t.s().watchlists.map((g) => g.id)).toEqual(['w1', 'w2']);
    expect(t.s().watchlists[1].itemIdMap).toEqual({ TSLA: 'i-t' });
  });
});

describe('replaceWatchlists (the reconcile)', () => {
  it('with no groups leaves one pending local "Main" and sends nothing', async () => {
    const t = setup();
    await t.s().replaceWatchlists({ activeId: null, groups: [] });
    expect(t.s().watchlists).toEqual([{ id: 'local-main', name: 'Main', symbols: [], itemIdMap: {}, pendingSync: true }]);
    expect(t.backend.calls).toEqual([]);
  });

  it('a restored set: server groups are diffed, local ones created, absent server groups left alone', async () => {
    const storage = new MemoryStorage();
    storage.setItem(
      WATCHLIST_GROUPS_KEY,
      JSON.stringify([
        { id: 'w1', name: 'Main', symbols: ['AAPL', 'MSFT', 'TSLA'].map((s) => ({ symbol: s, name: s, type: 'STOCK' })), itemIdMap: { AAPL: 'i-a', MSFT: 'i-m', TSLA: 'i-t' } },
        { id: 'w-other', name: 'Other', symbols: [], itemIdMap: {} },
      ]),
    );
    let n = 0;
    const t = setup({
      storage,
      routes: {
        'PATCH /watchlists/w1': () => ({}),
        'DELETE /watchlists/w1/items/i-m': () => ({}),
        'DELETE /watchlists/w1/items/i-t': refused(500),
        'POST /watchlists/w1/items': () => ({ id: `new-${++n}` }),
        'POST /watchlists': () => ({ id: 'w-crypto', name: 'Crypto' }),
        'POST /watchlists/w-crypto/items': (b) => {
          if ((b as { symbol: string }).symbol === 'NOPE') throw Object.assign(new Error('unknown'), { status: 400 });
          return { id: `c-${++n}` };
        },
      },
    });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const replaced = t.s().replaceWatchlists({
      activeId: 'local-2',
      groups: [
        { id: 'w1', name: 'Core', symbols: ['AAPL', 'NVDA'] },
        { id: 'local-2', name: 'Crypto', symbols: ['BTC-USD', 'NOPE'] },
      ],
    });
    // At once and before any answer: the snapshot's groups, the local one pending.
    expect(t.s().watchlists.map((g) => [g.id, symbolsOf(g), g.pendingSync ?? false])).toEqual([
      ['w1', ['AAPL', 'NVDA'], false],
      ['local-2', ['BTC-USD', 'NOPE'], true],
    ]);
    expect(t.s().itemIdMap).toEqual({});
    expect(t.s().watchlists[0].itemIdMap).toEqual({ AAPL: 'i-a' });
    await replaced;
    const warnings = warn.mock.calls.map((c) => c[0]);
    warn.mockRestore();
    expect(t.backend.calls.map((c) => `${c.method} ${c.path}`)).toEqual([
      'PATCH /watchlists/w1',
      'DELETE /watchlists/w1/items/i-m',
      'DELETE /watchlists/w1/items/i-t',
      'POST /watchlists/w1/items',
      'POST /watchlists',
      'POST /watchlists/w-crypto/items',
      'POST /watchlists/w-crypto/items',
    ]);
    expect(t.s().watchlists.map((g) => [g.id, g.name, g.itemIdMap, g.pendingSync ?? false])).toEqual([
      ['w1', 'Core', { AAPL: 'i-a', NVDA: 'new-1' }, false],
      ['w-crypto', 'Crypto', { 'BTC-USD': 'c-2' }, false],
    ]);
    expect(t.s().watchlistId).toBe('w-crypto');
    expect(warnings).toEqual([
      '[replaceWatchlists] failed to remove TSLA from "Core"',
      '[replaceWatchlists] failed to add NOPE to "Crypto"',
    ]);
    // Saved with the server ids, so a restart does not create them again.
    expect(t.storage.json(WATCHLIST_GROUPS_KEY).map((g: WatchlistGroup) => g.id)).toEqual(['w1', 'w-crypto']);
    expect(t.storage.getItem(ACTIVE_WATCHLIST_ID_KEY)).toBe('w-crypto');
  });

  it('a group whose creation fails keeps its local id and stays pending', async () => {
    const t = setup({ routes: { 'POST /watchlists': offline } });
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    await t.s().replaceWatchlists({ activeId: null, groups: [{ id: 'local-1', name: 'L', symbols: ['AAPL'] }] });
    const warnings = warn.mock.calls.map((c) => c[0]);
    warn.mockRestore();
    expect(t.s().watchlists).toEqual([{ id: 'local-1', name: 'L', symbols: [{ symbol: 'AAPL', name: 'AAPL', type: 'STOCK' }], itemIdMap: {}, pendingSync: true }]);
    expect(warnings).toContain('[replaceWatchlists] failed to sync group "L"');
  });

  it('template seeds and restored symbols go to the server through the synced add', async () => {
    const t = setup({
      routes: { 'POST /watchlists': () => ({ id: 'w1', name: 'Main' }), 'POST /watchlists/w1/items': (b) => ({ id: `i-${(b as { symbol: string }).symbol}`, currentPrice: 1 }) },
    });
    expect(t.s().addSymbols(['^GSPC', 'BTC-USD', '^GSPC'])).toBe(2);
    await settle(t.store);
    expect(t.s().watchlistId).toBe('w1');
    expect(t.s().itemIdMap).toEqual({ '^GSPC': 'i-^GSPC', 'BTC-USD': 'i-BTC-USD' });
    expect(t.s().watchlist.map((a) => a.type)).toEqual(['STOCK', 'CRYPTO']);
  });
});

describe('accounts', () => {
  it('another account never sees the stored groups, folders or recents; the same account keeps them', () => {
    const storage = new MemoryStorage();
    const a = setup({ storage });
    a.s().adoptUser('user-a');
    a.s().addToRecentlyViewed({ symbol: 'NVDA', name: 'NVIDIA', type: 'STOCK' });
    a.s().setSymbols(['AAPL']);
    a.s().createFolder('Mine', null);
    expect(storage.getItem(WATCHLIST_GROUPS_OWNER_KEY)).toBe('user-a');

    // A restart signed in as A again keeps everything.
    const again = setup({ storage });
    again.s().adoptUser('user-a');
    expect(again.s().watchlist.map((x) => x.symbol)).toEqual(['AAPL']);
    expect(again.s().folders).toHaveLength(1);

    // A restart signed in as B: the local "Main", nothing of A's, and nothing of A's left in storage.
    const b = setup({ storage });
    b.s().adoptUser('user-b');
    expect(b.s().watchlists).toEqual([{ id: 'local-main', name: 'Main', symbols: [], itemIdMap: {} }]);
    expect(b.s().folders).toEqual([]);
    expect(b.s().recentlyViewed).toEqual([]);
    expect(storage.getItem(WATCHLIST_GROUPS_OWNER_KEY)).toBe('user-b');
    expect(storage.getItem(FOLDERS_DIRTY_KEY)).toBeNull();
    expect(JSON.parse(storage.getItem(WATCHLIST_GROUPS_KEY)!)).toEqual([{ id: 'local-main', name: 'Main', symbols: [], itemIdMap: {} }]);
    expect(storage.getItem(RECENTLY_VIEWED_KEY)).toBe('[]');

    // Switching account within one run does the same.
    b.s().setSymbols(['TSLA']);
    b.s().adoptUser('user-a');
    expect(b.s().watchlist).toEqual([]);
  });
});

describe('folders', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const tree = (t: ReturnType<typeof setup>) => {
    const root = t.s().createFolder('Root', null);
    const child = t.s().createFolder('Child', root);
    const grandchild = t.s().createFolder('Grandchild', child);
    const other = t.s().createFolder('Other', null);
    return { root, child, grandchild, other };
  };

  it('ids increase from the start time; edits are batched into one PUT of the whole tree 800 ms after the last', async () => {
    const t = setup({ now: () => 5000, routes: { 'PUT /watchlists/folders': (b) => (b as { folders: unknown }).folders } });
    const { root, child } = tree(t);
    expect([root, child]).toEqual(['folder-5001', 'folder-5002']);
    t.s().addToFolder(root, 'AAPL');
    t.s().addToFolder(root, 'AAPL');
    t.s().toggleFolder(child);
    expect(t.storage.getItem(FOLDERS_DIRTY_KEY)).toBe('1');
    await vi.advanceTimersByTimeAsync(FOLDER_SAVE_DELAY_MS - 1);
    expect(t.backend.calls).toEqual([]);
    await vi.advanceTimersByTimeAsync(1);
    await settle(t.store);
    expect(t.backend.calls).toHaveLength(1);
    const sent = (t.backend.calls[0].body as { folders: Array<Record<string, unknown>> }).folders;
    expect(sent[0]).toEqual({ id: root, name: 'Root', parentId: null, symbols: ['AAPL'], expanded: true });
    expect(sent[1]).toMatchObject({ id: child, parentId: root, expanded: false });
    expect(t.storage.getItem(FOLDERS_DIRTY_KEY)).toBeNull();
    expect(t.storage.json(FOLDERS_KEY)[0].items).toEqual(['AAPL']);
  });

  it('moving into itself or a descendant changes nothing; null makes a root; delete takes the subtree', () => {
    const t = setup();
    const { root, child, grandchild, other } = tree(t);
    t.s().moveFolder(root, grandchild);
    t.s().moveFolder(root, root);
    expect(t.s().folders.find((f) => f.id === root)?.parentId).toBeNull();
    t.s().moveFolder(child, other);
    expect(t.s().folders.find((f) => f.id === child)?.parentId).toBe(other);
    t.s().moveFolder(child, null);
    expect(t.s().folders.find((f) => f.id === child)?.parentId).toBeNull();
    t.s().moveFolder(child, root);
    t.s().deleteFolder(root);
    expect(t.s().folders.map((f) => f.id)).toEqual([other]);
    expect(grandchild).toBeTruthy();
  });

  it('the first load uploads local folders once; later an empty server list empties them', async () => {
    const storage = new MemoryStorage();
    storage.setItem(FOLDERS_KEY, JSON.stringify([{ id: 'folder-1', name: 'Old', parentId: null, items: ['AAPL'], expanded: true }]));
    let server: unknown[] = [];
    const t = setup({
      storage,
      routes: {
        'GET /watchlists/folders': () => server,
        'PUT /watchlists/folders': (b) => ((b as { folders: unknown[] }).folders as Array<Record<string, unknown>>).map((f) => ({ ...f, id: `s-${f.id}` })),
      },
    });
    await t.s().loadFolders();
    expect(t.backend.of('PUT')).toHaveLength(1);
    expect(t.s().folders.map((f) => f.id)).toEqual(['s-folder-1']);
    expect(storage.getItem(FOLDERS_MIGRATED_KEY)).toBe('1');
    server = [];
    await t.s().loadFolders();
    expect(t.s().folders).toEqual([]);
    expect(t.backend.of('PUT')).toHaveLength(1);
  });

  it('changes that never reached the server survive a restart: the local tree is uploaded, not overwritten', async () => {
    const storage = new MemoryStorage();
    storage.setItem(FOLDERS_MIGRATED_KEY, '1');
    const stale = [{ id: 'folder-1', name: 'Stale', parentId: null, symbols: [], expanded: true }];
    const first = setup({ storage, routes: { 'PUT /watchlists/folders': offline, 'GET /watchlists/folders': () => stale } });
    const id = first.s().createFolder('Fresh', null);
    first.s().addToFolder(id, 'NVDA');
    await vi.advanceTimersByTimeAsync(FOLDER_SAVE_DELAY_MS);
    await settle(first.store);
    expect(first.backend.of('PUT')).toHaveLength(1); // failed, not retried
    expect(storage.getItem(FOLDERS_DIRTY_KEY)).toBe('1');

    // Restart: the server still holds the old tree.
    const second = setup({
      storage,
      routes: { 'GET /watchlists/folders': () => stale, 'PUT /watchlists/folders': (b) => (b as { folders: unknown }).folders },
    });
    expect(second.s().folders.map((f) => f.name)).toEqual(['Fresh']);
    await second.s().loadFolders();
    expect(second.backend.of('PUT')).toHaveLength(1);
    expect(second.s().folders.map((f) => [f.name, f.items])).toEqual([['Fresh', ['NVDA']]]);
    expect(storage.getItem(FOLDERS_DIRTY_KEY)).toBeNull();

    // Once saved, the server's tree is taken again.
    await second.s().loadFolders();
    expect(second.s().folders.map((f) => f.name)).toEqual(['Stale']);
  });
});

describe('search, movers and recents', () => {
  it('sends nothing below two characters, filters by kind, and drops a slow answer to an older query', async () => {
    const answers: Record<string, (v: unknown) => void> = {};
    const t = setup({
      routes: {
        'GET /assets/search*': (_b, path) => new Promise((r) => (answers[path] = r)),
      },
    });
    t.s().setSearchQuery('A');
    await t.s().runSearch('A');
    expect(t.backend.calls).toEqual([]);

    t.s().setSearchQuery('AA');
    const older = t.s().runSearch('AA');
    t.s().setSearchQuery('AAP');
    const newer = t.s().runSearch('AAP');
    answers['/assets/search?q=AAP&limit=20']({ results: [{ symbol: 'AAPL', name: 'Apple', type: 'stock', exchange: 'NASDAQ', quoteCurrency: 'USD' }] });
    await newer;
    answers['/assets/search?q=AA&limit=20']({ results: [{ symbol: 'AAL', name: 'American Airlines', type: 'stock' }] });
    await older;
    expect(t.s().searchResults).toEqual([{ symbol: 'AAPL', name: 'Apple', type: 'STOCK', exchange: 'NASDAQ', currency: 'USD' }]);
    expect(t.s().searchLoading).toBe(false);

    t.s().setActiveFilter('CRYPTO');
    expect(t.backend.calls.at(-1)?.path).toBe('/assets/search?q=AAP&limit=20&type=crypto');
    t.s().clearSearch();
    expect(t.s()).toMatchObject({ searchQuery: '', searchResults: [], searchLoading: false, activeFilter: null });
  });

  it('stock movers with an empty answer try MC, PA, XETRA, LSE and stop at the first with data', async () => {
    const t = setup({
      routes: {
        'GET /movers/stocks?top=10': () => ({ gainers: [], losers: [], exchange: 'US' }),
        'GET /movers/stocks?top=10&exchange=MC': offline,
        'GET /movers/stocks?top=10&exchange=PA': () => ({
          gainers: [{ symbol: 'MC.PA', price: 700, change: 7, percent_change: 1, currency: 'EUR' }],
          losers: [{ symbol: 'AIR.PA', price: 150, change: -3, percent_change: -2 }],
          exchange: 'PA',
        }),
      },
    });
    t.s().toggleCategory('STOCK');
    expect(t.s().categories.STOCK).toMatchObject({ expanded: true, loading: true });
    await settle(t.store);
    await vi.waitFor(() => expect(t.s().categories.STOCK.loading).toBe(false));
    expect(t.backend.calls.map((c) => c.path)).toEqual(['/movers/stocks?top=10', '/movers/stocks?top=10&exchange=MC', '/movers/stocks?top=10&exchange=PA']);
    expect(t.s().categories.STOCK.items).toEqual([
      { symbol: 'MC.PA', name: 'MC.PA', type: 'STOCK', price: 700, change: 7, changePercent: 1, currency: 'EUR', exchange: 'PA' },
      { symbol: 'AIR.PA', name: 'AIR.PA', type: 'STOCK', price: 150, change: -3, changePercent: -2, exchange: 'PA' },
    ]);
    await t.s().loadCategory('COMMODITY');
    expect(t.backend.calls).toHaveLength(3);
  });

  it('recently viewed moves a repeat to the front and keeps ten', () => {
    const t = setup();
    for (let i = 0; i < 11; i++) t.s().addToRecentlyViewed({ symbol: `S${i}`, name: `S${i}`, type: 'STOCK' });
    t.s().addToRecentlyViewed({ symbol: 'S5', name: 'S5', type: 'STOCK' });
    expect(t.s().recentlyViewed.map((r) => r.symbol)).toEqual(['S5', 'S10', 'S9', 'S8', 'S7', 'S6', 'S4', 'S3', 'S2', 'S1']);
    expect(t.storage.json(RECENTLY_VIEWED_KEY)).toHaveLength(10);
  });
});
