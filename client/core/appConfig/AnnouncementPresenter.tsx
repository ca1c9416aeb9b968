import { lazy, Suspense, useEffect, useRef, type ComponentType } from 'react';
import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { openExternal } from '../shell/opener';
import { useTranslate } from '../i18n/useLanguage';
import { AppConfigStore, type Announcement, type AppConfigState, type ForceUpdate } from './appConfigStore';

export type CtaResult = 'opened' | 'dismissed' | 'failed';

/** What the full-screen presenter draws; the updates feature may install its own. */
export interface FullScreenProps {
  content: ForceUpdate & { subtitle?: string; bodyMarkdown?: string; type?: string };
  onClose: (() => void) | null;
  onCta: () => Promise<CtaResult>;
}

const ACCENTS: Record<string, string> = { maintenance: '#f08c2e', update_required: '#e5484d' };
const GOLD = '#d4a84b';
export function accentFor(type: string | undefined): string {
  return (type && ACCENTS[type]) || GOLD;
}

// The Markdown renderer and its sanitiser load only when a body needs them.
const LazyMarkdownBody = lazy(() => import('./MarkdownBody'));
function MarkdownBody({ markdown }: { markdown: string }) {
  return (
    <Suspense fallback={null}>
      <LazyMarkdownBody markdown={markdown} />
    </Suspense>
  );
}

function DefaultFullScreen({ content, onClose, onCta }: FullScreenProps) {
  const t = useTranslate();
  return (
    <div className="veko-fullscreen" role="dialog" aria-modal="true" aria-label={content.title ?? ''}
      style={{ position: 'fixed', inset: 0, zIndex: 2000, display: 'flex', flexDirection: 'column', alignItems: 'center', justifyContent: 'center', background: 'var(--veko-bg, #0b0d10)' }}>
      {content.illustration && /^https?:/i.test(content.illustration) ? <img src={content.illustration} alt="" style={{ maxWidth: 320 }} /> : null}
      {content.title ? <h1>{content.title}</h1> : null}
      {content.subtitle ? <p>{content.subtitle}</p> : null}
      {content.bodyMarkdown ? <MarkdownBody markdown={content.bodyMarkdown} /> : content.body ? <p>{content.body}</p> : null}
      {content.ctaLabel ? (
        <button type="button" onClick={() => void onCta()}>
          {content.ctaLabel}
        </button>
      ) : null}
      {onClose ? (
        <button type="button" onClick={onClose}>
          {content.secondaryLabel || t('common.close')}
        </button>
      ) : null}
    </div>
  );
}

let FullScreen: ComponentType<FullScreenProps> = DefaultFullScreen;
export function setFullScreenPresenter(component: ComponentType<FullScreenProps>): void {
  FullScreen = component;
}

async function openCta(url: string | undefined): Promise<CtaResult> {
  if (!url) return 'dismissed';
  return (await openExternal(url)) ? 'opened' : 'failed';
}

export function AnnouncementDialog({ announcement, onDismiss }: { announcement: Announcement; onDismiss: () => void }) {
  const t = useTranslate();
  const dialogRef = useRef<HTMLDivElement>(null);
  const dismissible = announcement.dismissible !== false;
  useEffect(() => {
    dialogRef.current?.focus();
    if (!dismissible) return;
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onDismiss();
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [dismissible, onDismiss]);
  const accent = accentFor(announcement.type);
  const icon = announcement.icon ?? '';
  return (
    <div className="veko-backdrop" data-testid="announcement-backdrop"
      style={{ position: 'fixed', inset: 0, zIndex: 1500, background: 'rgba(0,0,0,0.55)', display: 'flex', alignItems: 'center', justifyContent: 'center' }}
      onClick={(e) => {
        if (dismissible && e.target === e.currentTarget) onDismiss();
      }}>
      <div ref={dialogRef} tabIndex={-1} role="dialog" aria-modal="true" aria-labelledby="veko-announcement-title"
        className="veko-announcement" data-accent={accent}
        style={{ maxWidth: 440, width: '100%', borderTop: `3px solid ${accent}`, background: 'var(--veko-panel, #15181d)', padding: 20, position: 'relative' }}>
        {icon ? (
          /^https?:\/\//i.test(icon) ? <img className="veko-announcement__icon" src={icon} alt="" width={32} height={32} /> : <span className="veko-announcement__icon">{icon}</span>
        ) : null}
        {dismissible ? (
          <button type="button" className="veko-announcement__dismiss" style={{ position: 'absolute', top: 8, right: 8 }} onClick={onDismiss}>
            {t('announcement.dismiss')}
          </button>
        ) : null}
        <h2 id="veko-announcement-title" style={{ color: announcement.accentColor || accent }}>
          {announcement.title}
        </h2>
        {announcement.subtitle ? <p className="veko-announcement__subtitle">{announcement.subtitle}</p> : null}
        {announcement.bodyMarkdown ? <MarkdownBody markdown={announcement.bodyMarkdown} /> : null}
        <div className="veko-announcement__actions">
          {dismissible && announcement.secondaryLabel ? (
            <button type="button" onClick={onDismiss}>
              {announcement.secondaryLabel}
            </button>
          ) : null}
          {announcement.ctaLabel ? (
            <button type="button" onClick={() => void openCta(announcement.ctaUrl).then(onDismiss)}>
              {announcement.ctaLabel}
            </button>
          ) : null}
        </div>
      </div>
    </div>
  );
}

/** Mounted with the main shell: picks the full-screen presenter or the dialog. */
export function AnnouncementPresenter({ store = AppConfigStore }: { store?: StoreApi<AppConfigState> }) {
  const forceUpdate = useStore(store, (s) => s.forceUpdate);
  const announcement = useStore(store, (s) => s.announcement);
  if (forceUpdate) {
    return (
      <FullScreen
        content={forceUpdate}
        onClose={forceUpdate.dismissible === false ? null : () => store.getState().dismissForceUpdate()}
        onCta={() => openCta(forceUpdate.ctaUrl)}
      />
    );
  }
  if (!announcement) return null;
  const dismiss = () => store.getState().dismissAnnouncement(announcement.id, announcement.mode);
  if (announcement.presentation === 'hero' || announcement.type === 'update_required') {
    return (
      <FullScreen
        content={announcement}
        onClose={announcement.dismissible === false ? null : dismiss}
        onCta={async () => {
          const result = await openCta(announcement.ctaUrl);
          if (result !== 'failed') dismiss();
          return result;
        }}
      />
    );
  }
  return <AnnouncementDialog announcement={announcement} onDismiss={dismiss} />;
}
