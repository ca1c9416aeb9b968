// The strip above the ticker tape: for each visible region whether its markets are open and how
// long until they open or close, recomputed every second; a menu picks the visible regions.
import { SlidersHorizontal } from 'lucide-react';
import { Fragment, useEffect, useId, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { CalendarRegion } from './calendar';
import { useSecondClock } from './clock';
import { StatusDot, sessionCountdown, sessionLabel, useMarketCalendar, type Translate } from './parts';
import { REGION_CODES, VisibleRegionsStore, isRegionCode, toggleRegion } from './regions';
import { sessionStatus } from './session';
import { useDismiss } from '../../../shared/ui/useDismiss';

function RegionStatus({ region, now, t }: { region: CalendarRegion; now: number; t: Translate }) {
  const s = sessionStatus(region, now);
  return (
    <li className="vm-bar-region" title={isRegionCode(region.code) ? t(`markets.region.${region.code}`) : region.code}>
      <StatusDot session={s} />
      <span className="vm-bar-code">{region.code}</span>
      <span className="vm-sep" aria-hidden="true">·</span>
      <span className={`vm-status-${s.status}`}>{sessionLabel(s, t)}</span>
      <span className="vm-sep" aria-hidden="true">·</span>
      <span className="vm-bar-countdown">{sessionCountdown(s, t, 'bar')}</span>
    </li>
  );
}

function Regions({ regions, t }: { regions: CalendarRegion[]; t: Translate }) {
  const now = useSecondClock();
  const visible = useStore(VisibleRegionsStore, (s) => s.visible);
  const shown = visible.flatMap((code) => regions.filter((r) => r.code === code).slice(0, 1));
  return (
    <ul className="vm-bar-regions">
      {shown.map((r, i) => (
        <Fragment key={r.code}>
          {i > 0 && (
            <li className="vm-sep" aria-hidden="true">
              ·
            </li>
          )}
          <RegionStatus region={r} now={now} t={t} />
        </Fragment>
      ))}
    </ul>
  );
}

function RegionMenu({ t, onClose, anchor }: { t: Translate; onClose: (refocus: boolean) => void; anchor: HTMLElement | null }) {
  const visible = useStore(VisibleRegionsStore, (s) => s.visible);
  const ref = useRef<HTMLDivElement>(null);
  const headingId = useId();

  useDismiss(true, ref, (reason) => onClose(reason === 'escape'), { inside: [anchor] });

  useEffect(() => {
    ref.current?.querySelector<HTMLInputElement>('input:not(:disabled)')?.focus();
  }, []);

  return (
    <div ref={ref} className="vm-bar-menu" role="group" aria-labelledby={headingId}>
      <div id={headingId} className="vm-bar-menu-head">
        {t('markets.bar.visible')}
      </div>
      {REGION_CODES.map((code) => {
        const checked = visible.includes(code);
        const last = checked && visible.length === 1;
        return (
          <label key={code} className={`vm-bar-menu-row${last ? ' vm-disabled' : ''}`}>
            <input type="checkbox" checked={checked} disabled={last} onChange={() => toggleRegion(code)} />
            <span className="vm-bar-code">{code}</span>
            <span>{t(`markets.region.${code}`)}</span>
          </label>
        );
      })}
    </div>
  );
}

export function MarketStatusBar() {
  const t = useTranslate();
  const calendar = useMarketCalendar();
  const [menuOpen, setMenuOpen] = useState(false);
  const button = useRef<HTMLButtonElement>(null);
  const close = useRef((refocus: boolean) => {
    setMenuOpen(false);
    if (refocus) button.current?.focus();
  }).current;

  return (
    <div className="vm-bar" role="group" aria-label={t('markets.bar.label')} data-testid="market-status-bar">
      {calendar.status === 'ready' ? (
        <Regions regions={calendar.regions} t={t} />
      ) : (
        <span className="vm-bar-loading">{t('markets.bar.loading')}</span>
      )}
      <div className="vm-bar-menu-anchor">
        <button
          ref={button}
          type="button"
          className="vk-icon-button vm-bar-button"
          title={t('markets.bar.visible')}
          aria-label={t('markets.bar.visible')}
          aria-haspopup="true"
          aria-expanded={menuOpen}
          onClick={() => setMenuOpen((o) => !o)}
        >
          <SlidersHorizontal size={14} aria-hidden="true" />
        </button>
        {menuOpen && <RegionMenu t={t} onClose={close} anchor={button.current} />}
      </div>
    </div>
  );
}
