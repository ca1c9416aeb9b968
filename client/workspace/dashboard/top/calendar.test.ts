import { describe, expect, it, vi } from 'vitest';
import { CALENDAR_TTL_MS, createMarketCalendar, parseCalendar } from './calendar';

const US = { code: 'US', openUtcMinutes: 870, closeUtcMinutes: 1260, timezone: 'ET', todayHoliday: null };
const ANSWER = {
  regions: [
    { ...US, exchanges: [{ code: 'XNYS', shortLabel: 'NYSE', label: 'New York Stock Exchange', openUtcMinutes: 870, closeUtcMinutes: 1260, timezone: 'ET' }] },
  ],
};

describe('market calendar answer', () => {
  it.each<[string, unknown, string]>([
    ['a list', [], 'Market calendar: payload is not an object'],
    ['null', null, 'Market calendar: payload is not an object'],
    ['no regions', { data: [] }, 'Market calendar: missing regions'],
  ])('refuses %s', (_, payload, message) => expect(() => parseCalendar(payload)).toThrow(message));

  it('keeps usable entries and drops the rest', () => {
    const regions = parseCalendar({
      regions: [
        { ...US, todayHoliday: { name: 'Thanksgiving' }, exchanges: [{ code: 'X', openUtcMinutes: '9' }, { code: 'XNAS', openUtcMinutes: 870, closeUtcMinutes: 1260 }] },
        { code: 'EU', openUtcMinutes: 480 },
        'AS',
      ],
    });
    expect(regions).toHaveLength(1);
    expect(regions[0].todayHoliday).toEqual({ name: 'Thanksgiving' });
    expect(regions[0].exchanges).toEqual([
      { code: 'XNAS', shortLabel: 'XNAS', label: '', openUtcMinutes: 870, closeUtcMinutes: 1260, timezone: '', todayHoliday: null },
    ]);
  });
});

describe('market calendar fetch', () => {
  function setup(answers: Array<unknown | Error>) {
    let now = 1_000_000;
    const get = vi.fn(async () => {
      const a = answers.shift();
      if (a instanceof Error) throw a;
      return a;
    });
    const cal = createMarketCalendar({ get, now: () => now });
    return { cal, get, advance: (ms: number) => (now += ms) };
  }
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('shares one request between views and keeps the answer for a day', async () => {
    const { cal, get, advance } = setup([ANSWER, ANSWER]);
    cal.ensure();
    cal.ensure();
    expect(cal.store.getState().status).toBe('loading');
    await settle();
    expect(cal.store.getState()).toMatchObject({ status: 'ready', regions: [{ code: 'US' }] });
    advance(CALENDAR_TTL_MS - 1);
    cal.ensure();
    expect(get).toHaveBeenCalledTimes(1);
    advance(1);
    cal.ensure();
    expect(get).toHaveBeenCalledTimes(2);
    expect(cal.store.getState().status).toBe('ready');
  });

  it('does not keep a failure: the next view asks again', async () => {
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    const { cal, get } = setup([new Error('GET /market-calendar/regions: 503'), ANSWER]);
    cal.ensure();
    await settle();
    expect(cal.store.getState().status).toBe('failed');
    cal.ensure();
    await settle();
    expect(get).toHaveBeenCalledTimes(2);
    expect(cal.store.getState().status).toBe('ready');
  });
});
