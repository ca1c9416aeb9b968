// Whether a market is open, and how long until it opens or closes. Shared by the status bar and
// the "global-markets" widget; pure, every function takes the time it judges.

export type SessionStatus = 'open' | 'pre' | 'after' | 'closed' | 'holiday';

export interface MarketHours {
  openUtcMinutes: number;
  closeUtcMinutes: number;
  timezone?: string | null;
  todayHoliday?: { name?: string | null } | null;
}

export interface Session {
  status: SessionStatus;
  /** Minutes until the close while open, else until the next open; never negative. */
  minutes: number;
  /** The holiday's name (status "holiday" only); empty when the calendar gives none. */
  holidayName?: string;
}

const MINUTE = 60_000;
const DAY = 86_400_000;
// Exactly 90 minutes before the open still reads closed.
const PRE_WINDOW = 90 * MINUTE;
const AFTER_WINDOW = 240 * MINUTE;

const ABBREVIATIONS: Readonly<Record<string, string>> = {
  HKT: 'Asia/Hong_Kong',
  JST: 'Asia/Tokyo',
  KST: 'Asia/Seoul',
  SGT: 'Asia/Singapore',
  IST: 'Asia/Kolkata',
  CST: 'Asia/Shanghai',
  TWT: 'Asia/Taipei',
  AEST: 'Australia/Sydney',
  AEDT: 'Australia/Sydney',
  NZST: 'Pacific/Auckland',
  NZDT: 'Pacific/Auckland',
  GMT: 'Etc/UTC',
  UTC: 'Etc/UTC',
  BST: 'Europe/London',
  CET: 'Europe/Paris',
  CEST: 'Europe/Paris',
  EET: 'Europe/Athens',
  EEST: 'Europe/Athens',
  ET: 'America/New_York',
  EST: 'America/New_York',
  EDT: 'America/New_York',
  CT: 'America/Chicago',
  PT: 'America/Los_Angeles',
  PST: 'America/Los_Angeles',
  PDT: 'America/Los_Angeles',
  BRT: 'America/Sao_Paulo',
  ART: 'America/Argentina/Buenos_Aires',
  CLT: 'America/Santiago',
};

const FALLBACK_ZONE = 'Etc/UTC';

function systemAccepts(zone: string): boolean {
  try {
    new Intl.DateTimeFormat('en-US', { timeZone: zone });
    return true;
  } catch {
    return false;
  }
}

const zoneMemo = new Map<string, string>();

/**
 * The zone a calendar entry means. The abbreviation table comes first: the web engine accepts
 * some abbreviations itself but reads them otherwise ("CST" as Chicago, "BST" as Dhaka), while
 * the calendar means the table's zones. Remembered per input text.
 */
export function resolveZone(input: string | null | undefined): string {
  const key = input ?? '';
  const known = zoneMemo.get(key);
  if (known !== undefined) return known;
  const trimmed = key.trim();
  const zone = ABBREVIATIONS[trimmed.toUpperCase()] ?? (trimmed && systemAccepts(trimmed) ? trimmed : FALLBACK_ZONE);
  zoneMemo.set(key, zone);
  return zone;
}

const weekdayFormats = new Map<string, Intl.DateTimeFormat | null>();
const dateFormats = new Map<string, Intl.DateTimeFormat | null>();
const clockFormats = new Map<string, Intl.DateTimeFormat | null>();

function cachedFormat(
  cache: Map<string, Intl.DateTimeFormat | null>,
  zone: string,
  options: Intl.DateTimeFormatOptions,
): Intl.DateTimeFormat | null {
  let f = cache.get(zone);
  if (f === undefined) {
    try {
      f = new Intl.DateTimeFormat('en-US', { ...options, timeZone: zone });
    } catch {
      f = null;
    }
    cache.set(zone, f);
  }
  return f;
}

const WEEKDAYS = ['Sun', 'Mon', 'Tue', 'Wed', 'Thu', 'Fri', 'Sat'];

/** Day of the week (0 Sunday … 6 Saturday) of a moment in a zone; UTC when the zone is unusable. */
export function weekdayIn(ms: number, zone: string): number {
  const f = cachedFormat(weekdayFormats, zone, { weekday: 'short' });
  if (!f) return new Date(ms).getUTCDay();
  return WEEKDAYS.indexOf(f.format(ms));
}

function isWeekend(ms: number, zone: string): boolean {
  const d = weekdayIn(ms, zone);
  return d === 0 || d === 6;
}

function localDate(ms: number, zone: string): string {
  const f = cachedFormat(dateFormats, zone, { year: 'numeric', month: '2-digit', day: '2-digit' });
  return f ? f.format(ms) : new Date(ms).toISOString().slice(0, 10);
}

/** "HH:MM:SS" on a 24-hour clock in the zone; "--:--:--" when the zone cannot be used. */
export function zoneClock(ms: number, zoneInput: string | null | undefined): string {
  const f = cachedFormat(clockFormats, resolveZone(zoneInput), {
    hour: '2-digit',
    minute: '2-digit',
    second: '2-digit',
    hourCycle: 'h23',
  });
  if (!f) return '--:--:--';
  try {
    return f.format(ms);
  } catch {
    return '--:--:--';
  }
}

const ceilMinutes = (ms: number) => Math.max(0, Math.ceil(ms / MINUTE));

/** Whether the session opening at a moment is the holiday the calendar names. */
type HolidayTest = (open: number) => boolean;

/** The first open after now on a weekday of the market's zone that is not today's holiday. */
function nextOpen(hours: MarketHours, zone: string, dayStart: number, now: number, isHoliday: HolidayTest): number {
  for (let offset = 0; offset <= 8; offset++) {
    const candidate = dayStart + offset * DAY + hours.openUtcMinutes * MINUTE;
    if (candidate > now && !isWeekend(candidate, zone) && !isHoliday(candidate)) return candidate;
  }
  return dayStart + DAY + hours.openUtcMinutes * MINUTE;
}

function judge(hours: MarketHours, zone: string, open: number, close: number, now: number, isHoliday: HolidayTest, dayStart: number): Session {
  const holiday = isHoliday(open);
  const untilNextOpen = () => ceilMinutes(nextOpen(hours, zone, dayStart, now, isHoliday) - now);
  if (!isWeekend(open, zone) && !holiday) {
    if (open <= now && now < close) return { status: 'open', minutes: ceilMinutes(close - now) };
    if (now < open) return { status: open - now < PRE_WINDOW ? 'pre' : 'closed', minutes: ceilMinutes(open - now) };
    if (now - close <= AFTER_WINDOW) return { status: 'after', minutes: untilNextOpen() };
  }
  if (holiday) return { status: 'holiday', minutes: untilNextOpen(), holidayName: hours.todayHoliday?.name ?? '' };
  return { status: 'closed', minutes: untilNextOpen() };
}

/** The session status of a market at `now` (epoch milliseconds). */
export function sessionStatus(hours: MarketHours, now: number): Session {
  const zone = resolveZone(hours.timezone);
  const dayStart = Math.floor(now / DAY) * DAY;
  const open = dayStart + hours.openUtcMinutes * MINUTE;
  let close = dayStart + hours.closeUtcMinutes * MINUTE;
  const crossesMidnight = close <= open;
  if (crossesMidnight) close += DAY;

  // The calendar names the holiday of today's session. A session that crosses UTC midnight
  // belongs to the market's own day, so there it is the session opening on the local today.
  const today = crossesMidnight ? localDate(now, zone) : '';
  const isHoliday: HolidayTest = !hours.todayHoliday
    ? () => false
    : crossesMidnight
      ? (at) => localDate(at, zone) === today
      : (at) => at === open;

  // Yesterday's session may still be trading, or just have closed, after UTC midnight.
  if (!crossesMidnight) return judge(hours, zone, open, close, now, isHoliday, dayStart);
  const y = judge(hours, zone, open - DAY, close - DAY, now, isHoliday, dayStart);
  if (y.status === 'open' || y.status === 'after') return y;
  const t = judge(hours, zone, open, close, now, isHoliday, dayStart);
  // The local today is the holiday while the next session is still far off.
  return y.status === 'holiday' && t.status === 'closed' ? { ...t, status: 'holiday', holidayName: y.holidayName } : t;
}

/** "now", "45m", "1h 05m", "1d 1h". */
export function countdownText(minutes: number): string {
  if (minutes <= 0) return 'now';
  const h = Math.floor(minutes / 60);
  if (h >= 24) return `${Math.floor(h / 24)}d ${h % 24}h`;
  if (h > 0) return `${h}h ${String(minutes % 60).padStart(2, '0')}m`;
  return `${minutes}m`;
}

export type StatusTone = 'green' | 'gold' | 'red' | 'grey';
export const STATUS_TONE: Readonly<Record<SessionStatus, StatusTone>> = {
  open: 'green',
  pre: 'gold',
  after: 'gold',
  holiday: 'red',
  closed: 'grey',
};
