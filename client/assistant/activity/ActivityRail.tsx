// The right-hand rail: what the analyst read and decided, newest first.
import { useVirtualizer } from '@tanstack/react-virtual';
import { PanelRightClose, Sparkles } from 'lucide-react';
import { memo, useEffect, useRef, useState, type KeyboardEvent } from 'react';
import { useStore } from 'zustand';
import { sendAppEvent } from '../../core/events/appEvents';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { LayoutStore } from '../../workspace';
import { isLive } from './feed';
import { CategoryIcon, StatusIcon } from './icons';
import { ActivityStore } from './instance';
import { redactVendors } from './redact';
import { relativeTime } from './relative';
import type { ActivityItem } from './types';
import './activity.css';

export const ROW_HEIGHT = 52;
/** Within this distance of the bottom, the next page loads. */
export const LOAD_MORE_PX = 240;
/** Longer lists draw only the rows in view. */
export const VIRTUAL_FROM = 40;
const CLOCK_MS = 30_000;

export function openActivity(item: ActivityItem): void {
  if (!item.seen) ActivityStore.getState().markSeen(item.id);
  if (isLive(item)) sendAppEvent('veko:open-activity-detail', { activity: item });
  else sendAppEvent('veko:open-activity-detail', { activityId: item.id });
}

const Entry = memo(function Entry({ item, now, index }: { item: ActivityItem; now: number; index: number }) {
  const t = useTranslate();
  const lang = useLanguage();
  const verb = redactVendors(item.verb);
  const decision = item.kind === 'decision';
  return (
    <button
      type="button"
      className="va-entry"
      data-index={index}
      data-unseen={item.seen ? undefined : 'true'}
      data-decision={decision ? 'true' : undefined}
      data-live={isLive(item) ? 'true' : undefined}
      data-testid="activity-entry"
      title={verb}
      onClick={() => openActivity(item)}
    >
      <CategoryIcon icon={item.icon} />
      <span className="va-entry-main">
        <span className="va-verb">
          {decision ? <span className="va-sr-only">{`${t('activity.decision')}: `}</span> : null}
          {verb}
        </span>
        <span className="va-meta">
          {item.ticker ? <span className="va-ticker">{redactVendors(item.ticker)}</span> : null}
          <StatusIcon status={item.status} label={t(`activity.status.${item.status}`)} />
          <time dateTime={item.occurredAt}>{relativeTime(item.occurredAt, lang, now)}</time>
          {item.seen ? null : <span className="va-sr-only">{t('activity.unseen')}</span>}
        </span>
      </span>
    </button>
  );
});

function useClock(): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    const timer = setInterval(() => setNow(Date.now()), CLOCK_MS);
    return () => clearInterval(timer);
  }, []);
  return now;
}

/** The rail's text while there is nothing to list: never an empty column. */
export function ActivityEmpty({ loading }: { loading: boolean }) {
  const t = useTranslate();
  if (loading)
    return (
      <div className="va-empty" role="status" data-testid="activity-loading">
        {t('activity.loading')}
      </div>
    );
  return (
    <div className="va-empty" data-testid="activity-empty">
      <p className="va-empty-title">{t('activity.emptyTitle')}</p>
      <p>{t('activity.emptyBody')}</p>
    </div>
  );
}

function List({ items }: { items: ActivityItem[] }) {
  const t = useTranslate();
  const now = useClock();
  const scroller = useRef<HTMLDivElement>(null);
  const virtualised = items.length >= VIRTUAL_FROM;
  const virtual = useVirtualizer({
    count: virtualised ? items.length : 0,
    getScrollElement: () => scroller.current,
    estimateSize: () => ROW_HEIGHT,
    overscan: 6,
  });
  const onScroll = () => {
    const el = scroller.current;
    if (!el) return;
    const { loading, hasMore, loadMore } = ActivityStore.getState();
    if (!loading && hasMore && el.scrollHeight - el.scrollTop - el.clientHeight <= LOAD_MORE_PX) void loadMore();
  };
  // A first page shorter than the column is already within reach of its bottom.
  useEffect(onScroll, [items.length]);
  // Arrow keys walk the entries, also those not drawn yet.
  const onKeyDown = (e: KeyboardEvent) => {
    if (e.key !== 'ArrowDown' && e.key !== 'ArrowUp' && e.key !== 'Home' && e.key !== 'End') return;
    const current = Number((document.activeElement as HTMLElement | null)?.dataset?.index ?? -1);
    const last = items.length - 1;
    const next =
      e.key === 'Home' ? 0 : e.key === 'End' ? last : Math.max(0, Math.min(last, current + (e.key === 'ArrowDown' ? 1 : -1)));
    e.preventDefault();
    const focus = () => scroller.current?.querySelector<HTMLElement>(`[data-index="${next}"]`)?.focus();
    if (virtualised) {
      virtual.scrollToIndex(next);
      requestAnimationFrame(focus);
    } else focus();
  };
  return (
    <div className="va-list" ref={scroller} onScroll={onScroll} onKeyDown={onKeyDown} data-testid="activity-list">
      {virtualised ? (
        <ul className="va-rows" aria-label={t('activity.listLabel')} style={{ height: virtual.getTotalSize() }}>
          {virtual.getVirtualItems().map((row) => (
            <li key={row.key} className="va-row" style={{ transform: `translateY(${row.start}px)`, height: ROW_HEIGHT }}>
              <Entry item={items[row.index]} now={now} index={row.index} />
            </li>
          ))}
        </ul>
      ) : (
        <ul className="va-rows-plain" aria-label={t('activity.listLabel')}>
          {items.map((item, i) => (
            <li key={item.id} className="va-row-plain">
              <Entry item={item} now={now} index={i} />
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}

export function ActivityRail() {
  const t = useTranslate();
  const items = useStore(ActivityStore, (s) => s.items);
  const loading = useStore(ActivityStore, (s) => s.loading);
  const running = items.some((i) => i.status === 'running');
  // Showing the rail loads the feed (once per session).
  useEffect(() => {
    void ActivityStore.getState().hydrate();
  }, []);
  return (
    <section className="va-rail" aria-labelledby="va-rail-title" data-testid="activity-rail">
      <header className="va-header">
        <span className="va-spark" aria-hidden="true">
          <Sparkles size={14} />
          {running ? <span className="va-pulse" data-testid="activity-pulse" /> : null}
        </span>
        <h2 id="va-rail-title" className="va-title">
          {t('activity.title')} <span className="va-state">{running ? t('activity.working') : t('activity.onDemand')}</span>
        </h2>
        <button
          type="button"
          className="va-icon-button"
          aria-label={t('activity.hide')}
          title={t('activity.hide')}
          onClick={() => LayoutStore.getState().toggleActivityRail()}
        >
          <PanelRightClose size={14} aria-hidden="true" />
        </button>
      </header>
      {items.length === 0 ? <ActivityEmpty loading={loading} /> : <List items={items} />}
      {items.length > 0 && loading ? (
        <div className="va-more" role="status">
          {t('activity.loading')}
        </div>
      ) : null}
      <footer className="va-footer">{t('activity.footer')}</footer>
    </section>
  );
}

export default ActivityRail;
