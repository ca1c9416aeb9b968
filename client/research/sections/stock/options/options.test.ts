import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { readBundle } from './bundle';

const get = vi.hoisted(() => vi.fn());
vi.mock('../../../../core/api', async (original) => ({
  ...(await original<typeof import('../../../../core/api')>()),
  api: { get },
}));

const { bundlePath, clampLimit, clearOptionsBundles, fetchOptionsBundle } = await import('./request');

const ok = (data: unknown) => ({ available: true, data });

describe('options bundle request', () => {
  beforeEach(() => {
    clearOptionsBundles();
    get.mockReset();
  });

  it.each([
    ['class share with a dot', 'brk.b', '/uw/ticker/BRK.B/bundle?limit=25'],
    ['slash cannot add a path level', 'BRK/B', '/uw/ticker/BRK%2FB/bundle?limit=25'],
    ['query and fragment stay inside the segment', 'X?limit=1#y', '/uw/ticker/X%3FLIMIT%3D1%23Y/bundle?limit=25'],
    ['dot segments cannot climb', '..', '/uw/ticker/%2E%2E/bundle?limit=25'],
    ['spaces trimmed, inner ones encoded', '  rds a ', '/uw/ticker/RDS%20A/bundle?limit=25'],
  ])('%s', async (_name, symbol, path) => {
    get.mockResolvedValue({ symbol });
    await fetchOptionsBundle(symbol);
    expect(get).toHaveBeenCalledWith(path);
  });

  it.each([
    [0, 1],
    [250, 100],
    [12.7, 12],
    [Number.NaN, 25],
    ['30', 25],
  ])('limit %s is sent as %s', (limit, want) => {
    expect(clampLimit(limit)).toBe(want);
    expect(bundlePath('A', limit as number)).toBe(`/uw/ticker/A/bundle?limit=${want}`);
  });

  it('keeps answers 60 s per symbol and limit; concurrent reads share one request', async () => {
    let now = 1_000_000;
    const clock = () => now;
    let release!: (v: unknown) => void;
    get.mockImplementationOnce(() => new Promise((r) => (release = r)));
    const a = fetchOptionsBundle('nvda', 25, clock);
    const b = fetchOptionsBundle('NVDA ', 25, clock);
    release({ symbol: 'NVDA', flow: ok([]) });
    expect(await a).toBe(await b);
    expect(get).toHaveBeenCalledTimes(1);

    get.mockResolvedValue({ symbol: 'NVDA' });
    now += 59_000;
    await fetchOptionsBundle('NVDA', 25, clock);
    expect(get).toHaveBeenCalledTimes(1);
    await fetchOptionsBundle('NVDA', 10, clock);
    expect(get).toHaveBeenCalledTimes(2);
    now += 2_000;
    await fetchOptionsBundle('NVDA', 25, clock);
    expect(get).toHaveBeenCalledTimes(3);
  });

  it('a failure is not kept, so Retry asks again; a non-object answer is a failure', async () => {
    get.mockRejectedValueOnce(new Error('GET /uw/ticker/NVDA/bundle: 502'));
    await expect(fetchOptionsBundle('NVDA')).rejects.toThrow('502');
    get.mockResolvedValueOnce('nope');
    await expect(fetchOptionsBundle('NVDA')).rejects.toThrow('payload is not an object');
    get.mockResolvedValueOnce({ symbol: 'NVDA' });
    await expect(fetchOptionsBundle('NVDA')).resolves.toMatchObject({ symbol: 'NVDA' });
    expect(get).toHaveBeenCalledTimes(3);
  });
});

describe('options bundle reading', () => {
  afterEach(() => vi.useRealTimers());

  it('availability of each part', () => {
    const b = readBundle(
      {
        flow: { available: false },
        optionsVolume: { available: false, reason: 'budget_exhausted' },
        darkpool: 'broken',
        gex: { available: true, data: 'not a list' },
        maxPain: { available: 'yes', data: [] },
      },
      'NVDA',
    );
    expect([b.flow, b.optionsVolume, b.darkpool, b.gex, b.maxPain]).toEqual([
      { available: false, reason: 'internal_error' },
      { available: false, reason: 'budget_exhausted' },
      { available: false, reason: 'invalid_json' },
      { available: false, reason: 'invalid_json' },
      { available: false, reason: 'internal_error' },
    ]);
    expect(b.symbol).toBe('NVDA');
  });

  it('flow: sides, first present name wins, tags in order sweep, floor, multi', () => {
    const b = readBundle(
      {
        flow: ok({
          data: [
            { option_type: 'P', strike: '450', expiration: '2025-06-20', premium: '1200000', volume: 300, has_floor: true, has_multileg: true },
            { type: 'call', option_type: 'put', strike: 500, total_premium: '', premium: 5, total_size: 10, has_sweep: true, has_floor: true },
            { strike: 'n/a', rule_name: ' RepeatedHits ' },
          ],
        }),
      },
      'X',
    );
    expect(b.flow.available && b.flow.data).toEqual([
      { side: 'put', strike: 450, expiry: '2025-06-20', premium: 1_200_000, size: 300, tag: 'floor', rule: undefined, time: undefined },
      { side: 'call', strike: 500, expiry: undefined, premium: 5, size: 10, tag: 'sweep', rule: undefined, time: undefined },
      { side: 'unknown', strike: null, expiry: undefined, premium: null, size: null, tag: undefined, rule: 'RepeatedHits', time: undefined },
    ]);
  });

  it('options volume: derived ratio and premium share, from the object or its data object', () => {
    const volume = { date: '2025-06-02', total_call_volume: 3000, put_volume: '1000', call_premium: 2e6, total_put_premium: 1e6, call_oi: 5 };
    for (const data of [volume, { data: volume }]) {
      const b = readBundle({ optionsVolume: ok(data) }, 'X');
      expect(b.optionsVolume.available && b.optionsVolume.data).toMatchObject({
        date: '2025-06-02',
        callVolume: 3000,
        putVolume: 1000,
        callOi: 5,
        putOi: null,
        putCallRatio: 0.333,
        callPremiumShare: 0.6667,
      });
    }
    const none = readBundle({ optionsVolume: ok({ call_volume: 0, put_volume: 5, call_premium: 0, put_premium: 0 }) }, 'X');
    expect(none.optionsVolume.available && [none.optionsVolume.data.putCallRatio, none.optionsVolume.data.callPremiumShare]).toEqual([null, null]);
  });

  it('dark pool: value given, else size × price', () => {
    const b = readBundle(
      {
        darkpool: ok([
          { size: 100, price: 12.5, market_center: 'D', executed_at: '2025-06-02T14:00:00Z' },
          { volume: 3, nbbo_price: '1.005', notional: 99 },
          { size: 7 },
        ]),
      },
      'X',
    );
    expect(b.darkpool.available && b.darkpool.data.map((p) => [p.value, p.venue ?? null])).toEqual([
      [1250, 'D'],
      [99, null],
      [null, null],
    ]);
  });

  it('gamma: the latest date, regime from the net', () => {
    const gex = (rows: unknown[]) => {
      const b = readBundle({ gex: ok(rows) }, 'X');
      return b.gex.available ? b.gex.data : 'unavailable';
    };
    expect(gex([{ date: '2025-06-03', call_gamma: 10, put_gamma: -30 }, { date: '2025-06-01', call_gamma: 50 }])).toMatchObject({
      date: '2025-06-03',
      netGamma: -20,
      regime: 'short',
    });
    expect(gex([{ date: '2025-06-03', put_gamma: '0' }])).toMatchObject({ netGamma: 0, regime: 'long' });
    expect(gex([{ date: '2025-06-03', call_delta: 1 }])).toMatchObject({ netGamma: null, regime: 'unknown', callDelta: 1 });
    expect(gex([])).toBeNull();
  });

  it('max pain sorted by expiry', () => {
    const b = readBundle({ maxPain: ok([{ expiry: '2025-07-18', max_pain: 440 }, { expiration: '2025-06-20', max_pain: '450', close: 452.1 }]) }, 'X');
    expect(b.maxPain.available && b.maxPain.data.map((m) => [m.expiry, m.maxPain, m.close])).toEqual([
      ['2025-06-20', 450, 452.1],
      ['2025-07-18', 440, null],
    ]);
  });
});
