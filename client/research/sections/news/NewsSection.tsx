// "News": the instrument's latest headlines, each opened in the system browser.
import type { MouseEvent } from 'react';
import { formatRelative } from '../../../shared/format/format';
import { useLanguage, useTranslate } from '../../../core/i18n/useLanguage';
import { openExternal } from '../../../core/shell/opener';
import type { SectionViewProps } from '../../asset/types';
import { SectionFrame } from '../stock/SectionFrame';
import type { NewsData } from './select';

function relative(iso: string, lang: string): string {
  const ms = Date.parse(iso);
  if (!Number.isFinite(ms)) return '';
  if (lang !== 'es') return formatRelative(ms);
  const mins = Math.max(1, Math.round((Date.now() - ms) / 60_000));
  const rtf = new Intl.RelativeTimeFormat('es', { numeric: 'always' });
  if (mins < 60) return rtf.format(-mins, 'minute');
  if (mins < 1440) return rtf.format(-Math.round(mins / 60), 'hour');
  return rtf.format(-Math.round(mins / 1440), 'day');
}

export function NewsSection({ data, asset }: SectionViewProps<NewsData>) {
  const t = useTranslate();
  const lang = useLanguage();
  const open = (url: string) => (e: MouseEvent) => {
    e.preventDefault();
    void openExternal(url);
  };
  return (
    <SectionFrame title={t('assetPanel.news.title')} asset={asset}>
      {data.loading ? (
        <p className="vap-muted" role="status">
          {t('assetPanel.news.loading')}
        </p>
      ) : (
        <ul className="vap-news">
          {data.items.map((n) => {
            const body = (
              <>
                <span className="vap-news-head">
                  {n.sentiment && <span className={`vap-tag vap-tag-${n.sentiment}`}>{t(`assetPanel.news.sentiment.${n.sentiment}`)}</span>}
                  <span className="vap-news-title">{n.headline}</span>
                </span>
                <span className="vap-muted">
                  {[n.source, n.createdAt ? relative(n.createdAt, lang) : ''].filter(Boolean).join(' · ')}
                </span>
              </>
            );
            return (
              <li key={n.key}>
                {n.url ? (
                  <a className="vap-news-item" href={n.url} target="_blank" rel="noopener noreferrer" onClick={open(n.url)}>
                    {body}
                  </a>
                ) : (
                  <div className="vap-news-item">{body}</div>
                )}
              </li>
            );
          })}
        </ul>
      )}
    </SectionFrame>
  );
}
