// The regional market calendar, fetched at most once a day per run and shared by the status
// bar and the "global-markets" widget. A failed fetch is not kept: the next view to be created
// asks again.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { api } from '../../../core/api';
import { vekoWarn } from '../../../core/log';
import type { MarketHours } from './session';

export interface CalendarExchange extends MarketHours {
  code: string;
  shortLabel: string;
  label: string;
}

export interface CalendarRegion extends MarketHours {
  code: string;
  exchanges: CalendarExchange[];
}

export type CalendarStatus = 'idle' | 'loading' | 'ready' | 'failed';

export interface CalendarState {
  status: CalendarStatus;
  regions: CalendarRegion[];
  fetchedAt: number | null;
}

export const CALENDAR_TTL_MS = 24 * 60 * 60 * 1000;
const AREA = 'Market calendar';

const isObj = (v: unknown): v is Record<string, unknown> => typeof v === 'object' && v !== null && !Array.isArray(v);
const isMinutes = (v: unknown): v is number => typeof v === 'number' && Number.isFinite(v);
const text = (v: unknown): string => (typeof v === 'string' ? v : '');

function hours(v: Record<string, unknown>): MarketHours | null {
  if (!isMinutes(v.openUtcMinutes) || !isMinutes(v.closeUtcMinutes)) return null;
  const holiday = isObj(v.todayHoliday) ? { name: text(v.todayHoliday.name) } : null;
  return {
    openUtcMinutes: v.openUtcMinutes,
    closeUtcMinutes: v.closeUtcMinutes,
    timezone: text(v.timezone),
    todayHoliday: holiday,
  };
}

/** Checks the answer; entries without a code or usable hours are left out. */
export function parseCalendar(payload: unknown): CalendarRegion[] {
  if (!isObj(payload)) throw new Error(`${AREA}: payload is not an object`);
  if (!Array.isArray(payload.regions)) throw new Error(`${AREA}: missing regions`);
  const regions: CalendarRegion[] = [];
  for (const r of payload.regions) {
    if (!isObj(r) || !text(r.code)) continue;
    const h = hours(r);
    if (!h) continue;
    const exchanges: CalendarExchange[] = [];
    for (const e of Array.isArray(r.exchanges) ? r.exchanges : []) {
      if (!isObj(e) || !text(e.code)) continue;
      const eh = hours(e);
      if (eh) exchanges.push({ ...eh, code: text(e.code), shortLabel: text(e.shortLabel) || text(e.code), label: text(e.label) });
    }
    regions.push({ ...h, code: text(r.code), exchanges });
  }
  return regions;
}

export interface CalendarDeps {
  get: (path: string) => Promise<unknown>;
  now: () => number;
}

export interface MarketCalendar {
  store: StoreApi<CalendarState>;
  /** Fetches unless a fresh calendar is held or a fetch is running. */
  ensure(): void;
}

export function createMarketCalendar(deps: CalendarDeps): MarketCalendar {
  const store = createStore<CalendarState>()(() => ({ status: 'idle', regions: [], fetchedAt: null }));
  let inFlight = false;
  return {
    store,
    ensure() {
      const s = store.getState();
      if (inFlight) return;
      if (s.status === 'ready' && s.fetchedAt !== null && deps.now() - s.fetchedAt < CALENDAR_TTL_MS) return;
      inFlight = true;
      // A day-old calendar stays on show while it is fetched again.
      if (s.status !== 'ready') store.setState({ status: 'loading' });
      void (async () => {
        try {
          const regions = parseCalendar(await deps.get('/market-calendar/regions'));
          store.setState({ status: 'ready', regions, fetchedAt: deps.now() });
        } catch (e) {
          vekoWarn('dashboard', 'market calendar failed', e instanceof Error ? e.message : e);
          if (store.getState().status !== 'ready') store.setState({ status: 'failed' });
        } finally {
          inFlight = false;
        }
      })();
    },
  };
}

export const marketCalendar = createMarketCalendar({ get: (p) => api.get(p), now: () => Date.now() });
