// Forex: the pair with its class and a converter, and the trading sessions.
import { ArrowLeftRight } from 'lucide-react';
import { useEffect, useId, useState } from 'react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import type { SectionViewProps } from '../../asset/types';
import { dec } from '../technical/format';
import { Section, Tag } from '../technical/ui';
import { cleanAmount, convert, SESSIONS, sessionsAt, type PairData } from './model';
import './registered';
import './kinds.css';

export function ForexPairSection({ data, asset }: SectionViewProps<PairData>) {
  const t = useTranslate();
  const [typed, setTyped] = useState('1000');
  const [swapped, setSwapped] = useState(false);
  const field = useId();
  const from = swapped ? data.quote : data.base;
  const to = swapped ? data.base : data.quote;
  const result = convert(typed, data.rate, swapped);
  return (
    <Section
      title={`${data.base}/${data.quote}`}
      asset={asset}
      subtitle={`${data.baseCurrency} → ${data.quoteCurrency}`}
      tags={<Tag tone={data.klass === 'Exotic' ? 'gold' : 'muted'}>{t(`assetKinds.pair.klass.${data.klass}`)}</Tag>}
    >
      {data.rate > 0 && (
        <div className="vks-convert">
          <h4 className="vts-h">{t('assetKinds.pair.conversion')}</h4>
          <div className="vks-convert-row">
            <label className="vts-sr-only" htmlFor={field}>
              {t('assetKinds.pair.amount', { currency: from })}
            </label>
            <input id={field} className="vks-input" inputMode="decimal" value={typed} onChange={(e) => setTyped(cleanAmount(e.target.value))} />
            <span>{from}</span>
            <button type="button" className="vts-btn" title={t('assetKinds.pair.swap')} aria-label={t('assetKinds.pair.swap')} onClick={() => setSwapped(!swapped)}>
              <ArrowLeftRight size={12} aria-hidden />
            </button>
            <output className="vks-result" aria-label={t('assetKinds.pair.result')}>
              {result === null ? '--' : dec(result, Math.abs(result) < 1 ? 4 : 2)} {to}
            </output>
          </div>
          <p className="vts-muted vks-note">{t('assetKinds.pair.rate', { base: data.base, rate: dec(data.rate, 4), quote: data.quote })}</p>
        </div>
      )}
    </Section>
  );
}

/** The current UTC hour, kept up to date while shown. */
function useUtcHour(): number {
  const [hour, setHour] = useState(() => new Date().getUTCHours());
  useEffect(() => {
    const id = setInterval(() => setHour(new Date().getUTCHours()), 60_000);
    return () => clearInterval(id);
  }, []);
  return hour;
}

const two = (h: number) => `${String(h).padStart(2, '0')}:00`;

export function SessionsSection({ data, asset }: SectionViewProps<{ status: string }>) {
  const t = useTranslate();
  const hour = useUtcHour();
  const now = sessionsAt(hour);
  const status = data.status.toLowerCase();
  const live = status.includes('open') || status.includes('extended');
  return (
    <Section title={t('assetKinds.sessions.title')} asset={asset} tags={<Tag tone={live ? 'up' : 'down'}>{data.status || t('assetKinds.sessions.unknown')}</Tag>}>
      <ul className="vks-chips">
        {SESSIONS.map((s) => {
          const on = now.open.includes(s.name);
          return (
            <li key={s.name} className={`vks-chip${on ? ' vks-chip-on' : ''}`} title={t('assetKinds.sessions.hours', { open: two(s.open), close: two(s.close) })} aria-current={on ? 'true' : undefined}>
              {t(`assetKinds.sessions.names.${s.name}`)}
            </li>
          );
        })}
      </ul>
      {now.overlaps.length > 0 && (
        <p className="vks-note">
          {t('assetKinds.sessions.overlap')}
          {now.overlaps.join(', ')} {t('assetKinds.sessions.liquidity')}
        </p>
      )}
    </Section>
  );
}
