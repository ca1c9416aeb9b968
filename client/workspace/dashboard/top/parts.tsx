// Small pieces the status bar, the ticker tape and the price widgets share.
import { useEffect } from 'react';
import { useStore } from 'zustand';
import type { AssetType } from '../../../shared/asset/assetRef';
import { LayoutStore } from '../../layoutStore';
import { marketCalendar, type CalendarState } from './calendar';
import { STATUS_TONE, countdownText, type Session } from './session';
import './texts';
import './markets.css';

export type Translate = (key: string, params?: Record<string, string | number>) => string;

/** Opens an instrument's asset tab. */
export function openAsset(symbol: string, name: string, type: AssetType): void {
  LayoutStore.getState().openAssetTab({ symbol, name: name || symbol, type });
}

/** The shared calendar; asks for it when a view is created (a failure is retried only then). */
export function useMarketCalendar(): CalendarState {
  useEffect(() => marketCalendar.ensure(), []);
  return useStore(marketCalendar.store);
}

export type Sign = 'up' | 'down' | 'flat';

export function signOf(v: number | null | undefined): Sign {
  if (typeof v !== 'number' || !Number.isFinite(v) || v === 0) return 'flat';
  return v > 0 ? 'up' : 'down';
}

/** "+1.25%" / "-0.40%" / "0.00%"; a missing value counts as 0. */
export function signedPercent(v: number | null | undefined): string {
  const n = typeof v === 'number' && Number.isFinite(v) ? v : 0;
  return `${n > 0 ? '+' : n < 0 ? '-' : ''}${Math.abs(n).toFixed(2)}%`;
}

/** Arrow, signed percent with 2 decimals, coloured by sign. */
export function ChangePill({ value }: { value: number | null | undefined }) {
  const sign = signOf(value);
  const arrow = sign === 'up' ? '▲' : sign === 'down' ? '▼' : '■';
  return (
    <span className={`vm-pill vm-${sign}`}>
      <span aria-hidden="true">{arrow} </span>
      {signedPercent(value)}
    </span>
  );
}

export function sessionLabel(s: Session, t: Translate): string {
  if (s.status !== 'holiday') return t(`markets.status.${s.status}`);
  return t('markets.status.holiday', { name: s.holidayName || t('markets.status.holidayName') });
}

/** "closes 1h 05m" (status bar) or "Closes in 1h 05m" (widget). */
export function sessionCountdown(s: Session, t: Translate, style: 'bar' | 'widget'): string {
  const time = s.minutes <= 0 ? t('markets.countdown.now') : countdownText(s.minutes);
  const closing = s.status === 'open';
  const key = style === 'bar' ? (closing ? 'barCloses' : 'barOpens') : closing ? 'closesIn' : 'opensIn';
  return t(`markets.countdown.${key}`, { t: time });
}

export function StatusDot({ session }: { session: Session }) {
  return <span className={`vm-dot vm-tone-${STATUS_TONE[session.status]}`} aria-hidden="true" />;
}
