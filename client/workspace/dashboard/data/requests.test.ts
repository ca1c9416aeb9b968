import { describe, expect, it } from 'vitest';
import { createMoversCache, MOVERS_KEY_PREFIX } from './moversCache';
import { createDashboardRequests, dailyMoversExchange, pathSegment } from './requests';
import { queryString } from './query';

class MemoryStorage {
  map = new Map<string, string>();
  refuse = false;
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.refuse) throw new DOMException('full', 'QuotaExceededError');
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
}

/** A backend answering from a table by exact path; unknown paths and `down` fail like no network. */
function setup(routes: Record<string, unknown> = {}, storage = new MemoryStorage()) {
  const clock = { now: 5_000_000 };
  const calls: string[] = [];
  const net = { down: false };
  const get = async <T,>(path: string): Promise<T> => {
    calls.push(path);
    if (net.down || !(path in routes)) throw new TypeError('Failed to fetch');
    return structuredClone(routes[path]) as T;
  };
  const make = () => createDashboardRequests({ api: { get }, movers: createMoversCache({ storage, now: () => clock.now }) });
  return { r: make(), restart: make, calls, clock, net, storage, routes };
}

describe('query strings', () => {
  it.each([
    [{}, ''],
    [{ a: undefined, b: null, c: '' }, ''],
    [{ direction: 'up', limit: 20, exchange: undefined, minPctChange: 0 }, '?direction=up&limit=20&minPctChange=0'],
    [{ sector: 'Consumer & Retail', q: 'a=b/c?' }, '?sector=Consumer%20%26%20Retail&q=a%3Db%2Fc%3F'],
  ])('%j → "%s"', (params, want) => {
    expect(queryString(params)).toBe(want);
  });

  it.each([
    ['AAPL', 'AAPL'],
    ['BRK/B', 'BRK%2FB'],
    ['X?y#z', 'X%3Fy%23z'],
    ['..', '%2E%2E'],
    ['.', '%2E'],
    ['BRK.B', 'BRK.B'],
  ])('symbol %s as a path segment is %s', (sym, want) => {
    expect(pathSegment(sym)).toBe(want);
  });

  it.each([
    ['NYSE', 'US'],
    ['NASDAQ', 'US'],
    ['OTHER', 'US'],
    ['IBEX', 'MC'],
    ['DAX', 'XETRA'],
    ['EURONEXT', 'PA'],
    ['lse', 'LSE'],
    [undefined, undefined],
  ])('daily movers exchange %s → %s', (from, to) => {
    expect(dailyMoversExchange(from)).toBe(to);
  });
});

describe('request paths and answers', () => {
  it('movers requests carry their defaults and only the parameters given', async () => {
    const { r, calls } = setup();
    await Promise.allSettled([
      r.premarketMovers({ direction: 'down', exchange: 'NASDAQ', minPctChange: 2 }),
      r.unusualVolume({ multiplier: 3 }),
      r.extremes52w({ type: 'lows', limit: 30, exchange: 'DAX' }),
      r.dailyMovers(30, 'DAX'),
      r.dailyMovers(),
    ]);
    expect(calls).toEqual([
      '/movers/premarket?direction=down&limit=20&exchange=NASDAQ&minPctChange=2',
      '/movers/unusual-volume?limit=20&multiplier=3',
      '/movers/52w-extremes?type=lows&limit=30&exchange=DAX',
      '/movers/stocks?top=30&exchange=XETRA',
      '/movers/stocks?top=20',
    ]);
  });

  it('stock snapshots encode the whole list and skip the request for none', async () => {
    const { r, calls } = setup({ '/stocks/snapshots/alpaca?symbols=SAP.XETRA%2CMC.PA': { 'MC.PA': { latestTrade: { p: 1 } } } });
    expect(await r.stockSnapshots([])).toEqual({});
    expect(await r.stockSnapshots(['SAP.XETRA', 'MC.PA'])).toEqual({ 'MC.PA': { latestTrade: { p: 1 } } });
    expect(calls).toHaveLength(1);
  });

  it('maps IPOs, dividends, sentiment and the FOMC schedule from their alternative field names', async () => {
    const { r } = setup({
      '/dashboard/ipos': { ipos: [{ company: 'Acme', shares: 10, expectedDate: '2026-01-02' }, { symbol: 'B', companyName: 'Bee', sharesOffered: 5 }, 'junk'] },
      '/dashboard/dividends': { dividends: [{ symbol: 'KO', payDate: '2026-02-01', exDate: '2026-01-15', amount: 0.5 }, { paymentDate: 'p' }] },
      '/dashboard/crypto-sentiment': { fearGreedIndex: { value: 71, valueClassification: 'Greed', timestamp: 't' }, label: 'x', btcDominance: 52 },
      '/dashboard/fomc-schedule': { nextMeeting: { date: '2026-03-18', endDate: '2026-03-19', forecast: 'hold' }, currentRate: '4.25-4.50' },
    });
    expect(await r.ipos()).toEqual([
      expect.objectContaining({ symbol: '', companyName: 'Acme', sharesOffered: 10, expectedDate: '2026-01-02' }),
      expect.objectContaining({ symbol: 'B', companyName: 'Bee', sharesOffered: 5, expectedDate: null }),
    ]);
    expect(await r.dividends()).toEqual([
      expect.objectContaining({ symbol: 'KO', paymentDate: '2026-02-01', exDate: '2026-01-15', amount: 0.5 }),
      expect.objectContaining({ symbol: '', paymentDate: 'p', exDate: '', amount: 0 }),
    ]);
    expect(await r.cryptoSentiment()).toEqual({ fearGreedIndex: 71, label: 'Greed', btcDominance: 52, totalMarketCap: undefined, timestamp: 't' });
    expect(await r.fomcSchedule()).toEqual({
      nextMeeting: { date: '2026-03-18', endDate: '2026-03-19', forecast: 'hold', type: undefined },
      upcoming: [],
      currentRate: '4.25-4.50',
    });
  });

  it.each([
    [{ fearGreedIndex: 33, label: 'Fear' }, 33, 'Fear'],
    [{ fearGreedIndex: {} }, 50, ''],
    [{}, 50, ''],
  ])('crypto sentiment %j reads %d "%s"', async (answer, index, label) => {
    const { r } = setup({ '/dashboard/crypto-sentiment': answer });
    expect(await r.cryptoSentiment()).toMatchObject({ fearGreedIndex: index, label });
  });

  it('fails without a next FOMC meeting; politician trades answer an empty list without data', async () => {
    const { r, calls } = setup({ '/dashboard/fomc-schedule': { upcoming: [] }, '/stocks/BRK%2FB/politician-trades?limit=10': {} });
    await expect(r.fomcSchedule()).rejects.toThrow('No upcoming FOMC meetings');
    expect(await r.politicianTrades('BRK/B')).toEqual([]);
    expect(calls).toContain('/stocks/BRK%2FB/politician-trades?limit=10');
  });

  it('the default portfolio gets its holdings added', async () => {
    const { r } = setup({ '/portfolio/default': { id: 'p 1', name: 'Main' }, '/portfolio/p%201/holdings': [{ symbol: 'AAPL' }] });
    expect(await r.defaultPortfolio()).toEqual({ id: 'p 1', name: 'Main', holdings: [{ symbol: 'AAPL' }] });
  });
});

describe('movers cache', () => {
  const PATH = '/movers/unusual-volume?limit=20';
  const rows = (n: number) => ({ rows: [{ symbol: `S${n}` }] });

  it('reuses an answer for 60 s across widgets and across a restart', async () => {
    const { r, restart, calls, clock, routes, storage } = setup({ [PATH]: rows(1) });
    expect(await r.unusualVolume()).toEqual(rows(1));
    routes[PATH] = rows(2);
    clock.now += 30_000;
    expect(await r.unusualVolume()).toEqual(rows(1));
    expect(await restart().unusualVolume()).toEqual(rows(1));
    expect(calls).toHaveLength(1);
    expect(JSON.parse(storage.getItem(MOVERS_KEY_PREFIX + PATH)!)).toEqual({ data: rows(1), storedAt: 5_000_000 });
    clock.now += 30_001;
    expect(await restart().unusualVolume()).toEqual(rows(2));
    expect(calls).toHaveLength(2);
  });

  it('offline: answers data up to 15 minutes old (even after a restart), then passes the failure on', async () => {
    const { r, restart, clock, net } = setup({ [PATH]: rows(1) });
    await r.unusualVolume();
    net.down = true;
    clock.now += 10 * 60_000;
    expect(await r.unusualVolume()).toEqual(rows(1));
    expect(await restart().unusualVolume()).toEqual(rows(1));
    clock.now += 5 * 60_000 + 1;
    await expect(restart().unusualVolume()).rejects.toThrow('Failed to fetch');
  });

  it('unreadable or refused storage costs only the reuse', async () => {
    const storage = new MemoryStorage();
    storage.map.set(MOVERS_KEY_PREFIX + PATH, '{not json');
    const { r, calls } = setup({ [PATH]: rows(1) }, storage);
    storage.refuse = true;
    expect(await r.unusualVolume()).toEqual(rows(1));
    expect(await r.unusualVolume()).toEqual(rows(1));
    expect(calls).toHaveLength(1);
  });
});
