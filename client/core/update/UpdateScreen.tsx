// The full-window update screen for a forced-update record or an update announcement. Its
// button updates in place inside the shell, else opens the download page. An announcement
// counts as dismissed only once the update went through (or the page opened).
import { Globe, Rocket, Sparkles, Wrench, type LucideIcon } from 'lucide-react';
import { useEffect, useRef, useState } from 'react';
import type { FullScreenProps } from '../appConfig/AnnouncementPresenter';
import { AppConfigStore, type AppConfigState } from '../appConfig/appConfigStore';
import { useTranslate } from '../i18n/useLanguage';
import { hasBridge } from '../shell/bridge';
import { DOWNLOAD_PAGE, PRODUCT_SITE, defaultOpen, runUpdateAttempt, updateOutcome, type AttemptDeps } from './updateAttempt';
import { UpdateStore } from './updateStore';
import './update.css';

const ILLUSTRATIONS: Record<string, LucideIcon> = { rocket: Rocket, wrench: Wrench, globe: Globe, sparkles: Sparkles };

export interface UpdateScreenProps extends FullScreenProps {
  config?: { getState(): AppConfigState };
  attempt?: AttemptDeps;
}

const defaultAttempt: AttemptDeps = { store: UpdateStore, inShell: hasBridge, open: defaultOpen, downloadPage: DOWNLOAD_PAGE };

export default function UpdateScreen({ content, onClose, config = AppConfigStore, attempt = defaultAttempt }: UpdateScreenProps) {
  const t = useTranslate();
  const [failed, setFailed] = useState(false);
  const [hidden, setHidden] = useState(false);
  const busy = useRef(false);
  const dialog = useRef<HTMLDivElement>(null);
  const dismissible = onClose !== null;
  const latestClose = useRef(onClose);
  latestClose.current = onClose;

  useEffect(() => {
    if (hidden) return;
    dialog.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      e.stopPropagation();
      latestClose.current?.();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  }, [hidden]);

  if (hidden) return null;
  const cfg = config.getState();
  const isForce = cfg.forceUpdate !== null && cfg.forceUpdate === content;
  const announcement = !isForce ? cfg.announcement : null;

  const title = content.title || (isForce ? '' : t('update.screenTitle'));
  const subtitle = isForce ? content.body : content.subtitle;
  const body = isForce ? undefined : content.bodyMarkdown;
  const Illustration = ILLUSTRATIONS[content.illustration ?? ''] ?? Rocket;
  const showButton = Boolean(content.ctaUrl) && !failed;

  const press = async () => {
    if (busy.current) return;
    busy.current = true;
    try {
      const result = await runUpdateAttempt(content.ctaUrl, attempt);
      if (result === 'failed') {
        setFailed(true);
        return;
      }
      if (announcement) {
        const dismissAnnouncement = () => config.getState().dismissAnnouncement(announcement.id, announcement.mode);
        if (result === 'url_opened') {
          dismissAnnouncement();
          return;
        }
        // The screen steps aside while the card shows progress; it comes back if the update fails.
        if (dismissible) setHidden(true);
        const ok = await updateOutcome(attempt.store);
        if (ok) dismissAnnouncement();
        else {
          setFailed(true);
          setHidden(false);
        }
        return;
      }
      if (dismissible) onClose?.();
    } finally {
      busy.current = false;
    }
  };

  return (
    <div className="vk-update-screen" data-testid="update-screen"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) {
          e.preventDefault();
          onClose?.();
        }
      }}>
      <div ref={dialog} className="vk-update-screen__content" role="dialog" aria-modal="true" aria-labelledby="vk-update-screen-title" tabIndex={-1}>
        <Illustration className="vk-update-screen__art" size={72} aria-hidden="true" data-illustration={Illustration === Rocket ? 'rocket' : content.illustration} />
        <h1 id="vk-update-screen-title">{title}</h1>
        {subtitle ? <p className="vk-update-screen__subtitle">{subtitle}</p> : null}
        {body ? <p className="vk-update-screen__body">{body}</p> : null}
        {showButton ? (
          <button type="button" className="vk-update-screen__go" onClick={() => void press()}>
            {content.ctaLabel || t('update.screenButton')}
          </button>
        ) : (
          <p className="vk-update-screen__note" data-testid="update-note">
            {t('update.noteBefore')} <strong>{PRODUCT_SITE}</strong> {t('update.noteAfter')}
          </p>
        )}
        {dismissible && content.secondaryLabel ? (
          <button type="button" className="vk-update-screen__secondary" onClick={() => onClose?.()}>
            {content.secondaryLabel}
          </button>
        ) : null}
      </div>
    </div>
  );
}
