// The detail drawer: what the AI read for a step, or why it decided.
import { X } from 'lucide-react';
import { useEffect, useRef } from 'react';
import { useStore } from 'zustand';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { ActivityDrawerStore } from './instance';
import { redactVendors } from './redact';
import { relativeTime } from './relative';
import type { ActivityDetail, ActivityItem } from './types';
import './activity.css';

const ACTION_TONE: Record<string, string> = { BUY: 'green', SELL: 'red', HOLD: 'muted', SKIP: 'muted', VETOED: 'gold' };

function texts(list: unknown): string[] {
  return Array.isArray(list) ? list.filter((x): x is string => typeof x === 'string') : [];
}

function Decision({ detail }: { detail: ActivityDetail }) {
  const t = useTranslate();
  const signals = Array.isArray(detail.signals) ? detail.signals.filter((s) => s && typeof s === 'object') : [];
  const risks = texts(detail.riskFactors);
  const guards = texts(detail.guardFailures);
  const tone = ACTION_TONE[String(detail.action ?? '')] ?? 'muted';
  return (
    <>
      {detail.stanceLabel ? (
        <p className={`va-stance va-tone-${tone}`} data-testid="activity-stance" data-action={detail.action}>
          {redactVendors(detail.stanceLabel)}
        </p>
      ) : null}
      {detail.thesis ? <p className="va-thesis">{redactVendors(detail.thesis)}</p> : null}
      {signals.length ? (
        <section>
          <h3>{t('activity.drawer.signals')}</h3>
          <ul className="va-lines">
            {signals.map((s, i) => (
              <li key={i}>
                {redactVendors(`${String(s.name ?? '')}: ${String(s.value ?? '')}`)}
                {s.source ? <span className="va-muted">{` · ${redactVendors(String(s.source))}`}</span> : null}
              </li>
            ))}
          </ul>
        </section>
      ) : null}
      {risks.length ? (
        <section>
          <h3>{t('activity.drawer.risks')}</h3>
          <ul className="va-bullets">
            {risks.map((r, i) => (
              <li key={i}>{redactVendors(r)}</li>
            ))}
          </ul>
        </section>
      ) : null}
      {guards.length ? (
        <section>
          <h3>{t('activity.drawer.rejected')}</h3>
          <ul className="va-bullets va-tone-gold">
            {guards.map((g, i) => (
              <li key={i}>{redactVendors(g)}</li>
            ))}
          </ul>
        </section>
      ) : null}
    </>
  );
}

function Body({ item, loading }: { item: ActivityItem | null; loading: boolean }) {
  const t = useTranslate();
  const lang = useLanguage();
  if (!item) return loading ? <p className="va-muted" role="status">{t('activity.drawer.loading')}</p> : null;
  return (
    <>
      <p className="va-meta">
        {item.ticker ? <span className="va-ticker">{redactVendors(item.ticker)}</span> : null}
        <time dateTime={item.occurredAt}>{relativeTime(item.occurredAt, lang)}</time>
      </p>
      {item.detail ? (
        <Decision detail={item.detail} />
      ) : item.outputPreview ? (
        <section>
          <h3>{t('activity.drawer.read')}</h3>
          {/* Focusable so the preview scrolls from the keyboard too. */}
          <pre className="va-preview" tabIndex={0} data-testid="activity-preview">
            {redactVendors(item.outputPreview)}
          </pre>
        </section>
      ) : loading ? null : (
        <p className="va-muted">{t('activity.drawer.nothing')}</p>
      )}
    </>
  );
}

export function ActivityDrawer() {
  const t = useTranslate();
  const open = useStore(ActivityDrawerStore, (s) => s.open);
  const item = useStore(ActivityDrawerStore, (s) => s.item);
  const loading = useStore(ActivityDrawerStore, (s) => s.loading);
  const closeButton = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    if (!open) return;
    // Focus moves into the drawer and goes back where it was when the drawer closes.
    const before = document.activeElement as HTMLElement | null;
    closeButton.current?.focus();
    const onKey = (e: globalThis.KeyboardEvent) => {
      if (e.key === 'Escape') {
        e.stopPropagation();
        ActivityDrawerStore.getState().close();
      }
    };
    window.addEventListener('keydown', onKey, true);
    return () => {
      window.removeEventListener('keydown', onKey, true);
      if (before && before.isConnected) before.focus();
    };
  }, [open]);
  if (!open) return null;
  const close = () => ActivityDrawerStore.getState().close();
  return (
    <div className="va-backdrop" data-testid="activity-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <aside className="va-drawer" role="dialog" aria-modal="true" aria-label={t('activity.drawer.label')} data-testid="activity-drawer">
        <header className="va-drawer-head">
          <h2>{item ? redactVendors(item.verb) : t('activity.drawer.title')}</h2>
          <button ref={closeButton} type="button" className="va-icon-button" aria-label={t('activity.drawer.close')} onClick={close}>
            <X size={14} aria-hidden="true" />
          </button>
        </header>
        <div className="va-drawer-body">
          <Body item={item} loading={loading} />
        </div>
        <footer className="va-footer">{t('activity.drawer.footer')}</footer>
      </aside>
    </div>
  );
}

export default ActivityDrawer;
