// The small "as of" line at a widget's foot: freshness dot, clock time, "Market closed" tag.
import { Clock } from 'lucide-react';
import { useEffect, useState } from 'react';
import { registerTexts } from '../../../core/i18n';
import { useLanguage, useTranslate } from '../../../core/i18n/useLanguage';
import { ageText, clockTime, freshness, toEpochMs, type TimeValue } from './time';
import { dashboardDataTexts } from './texts';
import './asOf.css';

registerTexts('dashboard-data', dashboardDataTexts);

export const AS_OF_REFRESH_MS = 30_000;

export interface AsOfStampProps {
  time: TimeValue;
  /** The caller's say: the market this data belongs to is closed. */
  marketClosed?: boolean;
  /** Off: the dot stays grey whatever the age. */
  showStaleness?: boolean;
  timeZone?: string;
  className?: string;
}

export function AsOfStamp({ time, marketClosed = false, showStaleness = true, timeZone, className }: AsOfStampProps) {
  const t = useTranslate();
  const lang = useLanguage();
  const [now, setNow] = useState(() => Date.now());
  const ms = toEpochMs(time);

  useEffect(() => {
    if (ms === null) return;
    setNow(Date.now());
    const id = setInterval(() => setNow(Date.now()), AS_OF_REFRESH_MS);
    return () => clearInterval(id);
  }, [ms]);

  if (ms === null) return null;
  const state = showStaleness ? freshness(ms, now) : 'ok';
  const tooltip = t('asOf.updated', { age: ageText(ms, now, lang) });
  return (
    <span className={`vd-asof vd-asof-${state}${className ? ` ${className}` : ''}`} title={tooltip} data-freshness={state}>
      <span className="vd-asof-dot" aria-hidden="true" />
      <Clock size={11} aria-hidden="true" />
      <time dateTime={new Date(ms).toISOString()}>{clockTime(ms, timeZone)}</time>
      {marketClosed && <span className="vd-asof-closed">{t('asOf.marketClosed')}</span>}
      <span className="vd-sr-only">{tooltip}</span>
    </span>
  );
}
