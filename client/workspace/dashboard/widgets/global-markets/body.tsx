// "global-markets": every region's session with its exchanges and their local clocks, or a grid
// of all exchanges; recomputed every second from the shared calendar.
import { ChevronDown, ChevronRight, Star } from 'lucide-react';
import { useId, useState } from 'react';
import { useStore } from 'zustand';
import { MARKETS_WIDGET_MODE_KEY } from '../../../../core/persist/keys';
import { storageGet, storageSet } from '../../../../core/persist/localStore';
import { useTranslate } from '../../../../core/i18n/useLanguage';
import type { CalendarExchange, CalendarRegion } from '../../top/calendar';
import { useSecondClock } from '../../top/clock';
import { StatusDot, sessionCountdown, sessionLabel, useMarketCalendar, type Translate } from '../../top/parts';
import { VisibleRegionsStore, isRegionCode, toggleRegion } from '../../top/regions';
import { sessionStatus, zoneClock, type MarketHours } from '../../top/session';

export type MarketsMode = 'regions' | 'exchanges';

export function readMode(): MarketsMode {
  return storageGet(MARKETS_WIDGET_MODE_KEY) === 'exchanges' ? 'exchanges' : 'regions';
}

// Region names in this widget are the English ones whatever the language.
const REGION_NAMES: Readonly<Record<string, string>> = {
  US: 'United States',
  EU: 'Europe',
  AS: 'Asia',
  LA: 'Latin America',
};

function Status({ hours, now, t }: { hours: MarketHours; now: number; t: Translate }) {
  const s = sessionStatus(hours, now);
  return (
    <>
      <StatusDot session={s} />
      <span className={`vm-status-${s.status}`}>{sessionLabel(s, t)}</span>
    </>
  );
}

function RegionRow({ region, now, t }: { region: CalendarRegion; now: number; t: Translate }) {
  const [open, setOpen] = useState(false);
  const visible = useStore(VisibleRegionsStore, (s) => s.visible);
  const s = sessionStatus(region, now);
  const code = isRegionCode(region.code) ? region.code : null;
  const starred = code !== null && visible.includes(code);
  const last = starred && visible.length === 1;
  const name = REGION_NAMES[region.code] ?? region.code;
  const listId = useId();
  return (
    <li className="vm-region">
      <div className="vm-region-row">
        <button type="button" className="vm-row-toggle" aria-expanded={open} aria-controls={listId} onClick={() => setOpen((o) => !o)}>
          {open ? <ChevronDown size={14} aria-hidden="true" /> : <ChevronRight size={14} aria-hidden="true" />}
          <span className="vm-bar-code">{region.code}</span>
          <span className="vm-ellipsis">{name}</span>
          <StatusDot session={s} />
          <span className={`vm-status-${s.status}`}>{sessionLabel(s, t)}</span>
          <span className="vm-countdown">{sessionCountdown(s, t, 'widget')}</span>
        </button>
        {code && (
          <button
            type="button"
            className="vm-star"
            aria-pressed={starred}
            disabled={last}
            title={t(starred ? 'widgets.global-markets.hide' : 'widgets.global-markets.show')}
            aria-label={`${t(starred ? 'widgets.global-markets.hide' : 'widgets.global-markets.show')}: ${name}`}
            onClick={() => toggleRegion(code)}
          >
            <Star size={14} aria-hidden="true" fill={starred ? 'currentColor' : 'none'} />
          </button>
        )}
      </div>
      {open && (
        <ul id={listId} className="vm-exchange-list">
          {region.exchanges.map((x) => (
            <li key={x.code} className="vm-exchange-row">
              <span className="vm-bar-code">{x.shortLabel}</span>
              <span className="vm-ellipsis vm-muted">{x.label}</span>
              <Status hours={x} now={now} t={t} />
              <span className="vm-clock">{zoneClock(now, x.timezone)}</span>
            </li>
          ))}
        </ul>
      )}
    </li>
  );
}

function ExchangeCard({ x, now, t }: { x: CalendarExchange; now: number; t: Translate }) {
  const s = sessionStatus(x, now);
  return (
    <li className="vm-tile">
      <span className="vm-tile-head">
        <span>
          {x.shortLabel} <StatusDot session={s} />
        </span>
        <span className="vm-clock">{zoneClock(now, x.timezone)}</span>
      </span>
      <span className="vm-ellipsis vm-muted">{x.label}</span>
      <span className={`vm-status-${s.status}`}>{sessionCountdown(s, t, 'widget')}</span>
    </li>
  );
}

function Markets({ regions, mode, t }: { regions: CalendarRegion[]; mode: MarketsMode; t: Translate }) {
  const now = useSecondClock();
  if (mode === 'exchanges') {
    return (
      <ul className="vm-exchange-grid vm-regions">
        {regions.flatMap((r) => r.exchanges.map((x) => <ExchangeCard key={`${r.code}:${x.code}`} x={x} now={now} t={t} />))}
      </ul>
    );
  }
  return (
    <ul className="vm-regions">
      {regions.map((r) => (
        <RegionRow key={r.code} region={r} now={now} t={t} />
      ))}
    </ul>
  );
}

export default function GlobalMarketsWidget(_: { widgetId: string }) {
  const t = useTranslate();
  const calendar = useMarketCalendar();
  const [mode, setMode] = useState<MarketsMode>(readMode);
  const choose = (m: MarketsMode) => {
    setMode(m);
    storageSet(MARKETS_WIDGET_MODE_KEY, m);
  };

  if (calendar.status === 'failed') return <div className="vm-center">{t('widgets.global-markets.unavailable')}</div>;
  if (calendar.status !== 'ready') return <div className="vm-center">{t('widgets.global-markets.loading')}</div>;
  return (
    <div className="vm-widget">
      <div className="vm-global-top" role="group" aria-label={t('widgets.global-markets.mode')}>
        {(['regions', 'exchanges'] as const).map((m) => (
          <button
            key={m}
            type="button"
            className="vm-mode"
            aria-pressed={mode === m}
            title={t(m === 'regions' ? 'widgets.global-markets.regionsView' : 'widgets.global-markets.exchangesGrid')}
            onClick={() => choose(m)}
          >
            {t(`widgets.global-markets.${m}`)}
          </button>
        ))}
      </div>
      <Markets regions={calendar.regions} mode={mode} t={t} />
    </div>
  );
}
