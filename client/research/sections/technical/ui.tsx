// The frame every section of these families draws in: title row with its tags and analysis split
// button, and the loading / unavailable state of sections whose source has one.
import type { ReactNode } from 'react';
import { registerTexts } from '../../../core/i18n';
import { useTranslate } from '../../../core/i18n/useLanguage';
import { AnalyzeSplitButton } from '../../analysis/AnalyzeSplitButton';
import type { TabAsset } from '../../asset/types';
import type { Tone } from './format';
import { technicalTexts } from './texts';
import './sections.css';

registerTexts('assetTechnical', technicalTexts);

export function Section({
  title,
  subtitle,
  asset,
  button,
  tags,
  children,
  className,
}: {
  title: string;
  subtitle?: ReactNode;
  asset: TabAsset;
  button?: string;
  tags?: ReactNode;
  children: ReactNode;
  className?: string;
}) {
  return (
    <section className={`vts-section${className ? ` ${className}` : ''}`} aria-label={title}>
      <div className="vts-head">
        <h3 className="vts-title">{title}</h3>
        {subtitle ? <span className="vts-subtitle">{subtitle}</span> : null}
        {tags}
        <span className="vts-spacer" />
        {button ? <AnalyzeSplitButton asset={asset} section={button} /> : null}
      </div>
      {children}
    </section>
  );
}

export function Tag({ tone, children }: { tone: Tone | 'gold'; children: ReactNode }) {
  return <span className={`vts-tag vts-tag-${tone}`}>{children}</span>;
}

export const toneClass = (tone: Tone) => `vts-${tone}`;

/** What a section with a loading state shows before it has data. */
export function Pending({ label, unavailable, onRetry }: { label: string; unavailable: boolean; onRetry: () => void }) {
  const t = useTranslate();
  if (unavailable) {
    return (
      <div className="vts-unavailable">
        <span>{t('assetSectionFrame.unavailable', { label })}</span>
        <button type="button" className="vts-btn" onClick={onRetry}>
          {t('assetSectionFrame.retry')}
        </button>
      </div>
    );
  }
  return (
    <div className="vts-shimmer" role="status" aria-label={t('assetSectionFrame.loading', { label })}>
      <span />
      <span />
      <span />
    </div>
  );
}

/** A horizontal gauge with a marker at `at` percent. */
export function Gauge({ at, className, label }: { at: number; className: string; label: string }) {
  return (
    <div className={`vts-gauge ${className}`} role="img" aria-label={label}>
      <span className="vts-marker" style={{ left: `${at}%` }} />
    </div>
  );
}

/** A server word such as "bullish" as a capitalised tag text, translated when known. */
export function useWordTag(): (word: string) => string {
  const t = useTranslate();
  return (word: string) => {
    const key = word.toLowerCase();
    return ['bullish', 'bearish', 'neutral', 'overbought', 'oversold'].includes(key) ? t(`assetSectionFrame.tag.${key}`) : word.toUpperCase();
  };
}

export function wordTone(word: string): Tone {
  const w = word.toLowerCase();
  if (w.includes('bull') || w === 'oversold') return 'up';
  if (w.includes('bear') || w === 'overbought') return 'down';
  return 'muted';
}
