import { describe, expect, it } from 'vitest';
import { countdownText, resolveZone, sessionStatus, zoneClock, type MarketHours, type SessionStatus } from './session';

const at = (iso: string) => Date.parse(iso);

// New York: 09:30-16:00 local in January is 14:30-21:00 UTC.
const US: MarketHours = { openUtcMinutes: 870, closeUtcMinutes: 1260, timezone: 'America/New_York' };
// Sydney: 10:00-16:00 local in January (daylight saving) is 23:00-05:00 UTC, across midnight.
const SYDNEY: MarketHours = { openUtcMinutes: 1380, closeUtcMinutes: 300, timezone: 'AEDT' };
// Auckland: 10:00-17:00 local in January is 21:00-04:00 UTC.
const AUCKLAND: MarketHours = { openUtcMinutes: 1260, closeUtcMinutes: 240, timezone: 'Pacific/Auckland' };

// 2025-01-15 is a Wednesday.
describe('session status', () => {
  it.each<[string, MarketHours, string, SessionStatus, number]>([
    ['before open by 75 minutes is pre-market', US, '2025-01-15T13:15:00Z', 'pre', 75],
    ['before open by 90 minutes is still closed', US, '2025-01-15T13:00:00Z', 'closed', 90],
    ['at the open', US, '2025-01-15T14:30:00Z', 'open', 390],
    ['half a minute before the close counts a whole minute', US, '2025-01-15T20:59:30Z', 'open', 1],
    ['at the close is after-hours, counting to the next open', US, '2025-01-15T21:00:00Z', 'after', 17 * 60 + 30],
    ['two hours after the close', US, '2025-01-15T23:00:00Z', 'after', 15 * 60 + 30],
    ['after midnight UTC counts to the same day open', US, '2025-01-16T01:30:00Z', 'closed', 13 * 60],
    ['Friday evening after the close counts to Monday', US, '2025-01-17T22:00:00Z', 'after', 2 * 1440 + 16 * 60 + 30],
    ['Friday night past the after-hours window', US, '2025-01-18T02:00:00Z', 'closed', 2 * 1440 + 12 * 60 + 30],
    ['Saturday counts to Monday', US, '2025-01-18T12:00:00Z', 'closed', 2 * 1440 + 2 * 60 + 30],
    ['Sunday counts to Monday', US, '2025-01-19T20:00:00Z', 'closed', 18 * 60 + 30],
    ['a half day closes early', { ...US, closeUtcMinutes: 1080 }, '2025-01-15T18:30:00Z', 'after', 20 * 60],
    // Sessions across UTC midnight: yesterday's session still trades after midnight.
    ['across midnight, trading after UTC midnight', SYDNEY, '2025-01-14T01:00:00Z', 'open', 240],
    ['across midnight, after the close', SYDNEY, '2025-01-14T06:00:00Z', 'after', 17 * 60],
    ['across midnight, long after the close', SYDNEY, '2025-01-14T10:00:00Z', 'closed', 13 * 60],
    ['across midnight, before the open', SYDNEY, '2025-01-14T22:00:00Z', 'pre', 60],
    ['across midnight, after the open before UTC midnight', SYDNEY, '2025-01-14T23:30:00Z', 'open', 330],
    ['across midnight, Saturday local counts to Monday local', SYDNEY, '2025-01-18T01:00:00Z', 'closed', 46 * 60],
    ['across midnight, Friday local session', SYDNEY, '2025-01-17T01:00:00Z', 'open', 240],
    // The weekday is the market's own: Sunday 22:00 UTC is Monday 11:00 in Auckland.
    ['weekday in the market zone', AUCKLAND, '2025-01-19T22:00:00Z', 'open', 360],
    ['the same hours read in UTC fall on Sunday', { ...AUCKLAND, timezone: 'Etc/UTC' }, '2025-01-19T22:00:00Z', 'closed', 23 * 60],
  ])('%s', (_, hours, now, status, minutes) => {
    expect(sessionStatus(hours, at(now))).toMatchObject({ status, minutes });
  });

  it.each<[string, MarketHours, string, number, string]>([
    ['all day long, before the open', US, '2025-01-15T13:00:00Z', 1530, 'Martin Luther King Jr. Day'],
    ['during the usual session', US, '2025-01-15T15:00:00Z', 1410, 'Martin Luther King Jr. Day'],
    ['on a Friday counts to Monday', US, '2025-01-17T15:00:00Z', 3 * 1440 - 30, 'Memorial'],
    ['without a name', US, '2025-01-15T15:00:00Z', 1410, ''],
    ['across midnight, the local day', SYDNEY, '2025-01-14T01:00:00Z', 22 * 60, 'Australia Day'],
  ])('a holiday: %s', (_, hours, now, minutes, name) => {
    const h = { ...hours, todayHoliday: name ? { name } : {} };
    expect(sessionStatus(h, at(now))).toEqual({ status: 'holiday', minutes, holidayName: name });
  });
});

describe('countdown text', () => {
  it.each([
    [1500, '1d 1h'],
    [1440, '1d 0h'],
    [65, '1h 05m'],
    [60, '1h 00m'],
    [59, '59m'],
    [1, '1m'],
    [0, 'now'],
    [-5, 'now'],
  ])('%i minutes read %s', (m, text) => expect(countdownText(m)).toBe(text));
});

describe('time zone of a calendar entry', () => {
  it.each([
    ['Asia/Tokyo', 'Asia/Tokyo'],
    ['HKT', 'Asia/Hong_Kong'],
    [' aedt ', 'Australia/Sydney'],
    // The engine would read these as Chicago and Dhaka; the calendar means the table's zones.
    ['CST', 'Asia/Shanghai'],
    ['BST', 'Europe/London'],
    ['ET', 'America/New_York'],
    ['Mars/Olympus', 'Etc/UTC'],
    ['', 'Etc/UTC'],
    [null, 'Etc/UTC'],
  ])('%j is %s', (input, zone) => expect(resolveZone(input)).toBe(zone));

  it('gives the local clock of the zone', () => {
    expect(zoneClock(at('2025-01-15T14:30:05Z'), 'ET')).toBe('09:30:05');
    expect(zoneClock(at('2025-01-15T23:59:59Z'), 'JST')).toBe('08:59:59');
  });
});
