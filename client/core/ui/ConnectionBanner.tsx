import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { ConnectivityStore, type ConnectivityStoreApi } from '../connectivity';
import { CheckIcon, WarningIcon } from './icons';
import { useTranslate } from '../i18n/useLanguage';

export const RESTORED_SHOWN_MS = 2500;
export const SLIDE_MS = 300;

type Content = 'offline' | 'restored' | null;

export function ConnectionBanner({ connectivity = ConnectivityStore }: { connectivity?: ConnectivityStoreApi }) {
  const t = useTranslate();
  const isOnline = useStore(connectivity, (s) => s.isOnline);
  const wasOffline = useStore(connectivity, (s) => s.wasOffline);
  const [content, setContent] = useState<Content>(null);
  const [shown, setShown] = useState(false);
  const hideTimer = useRef<ReturnType<typeof setTimeout>>(undefined);
  const clearTimer = useRef<ReturnType<typeof setTimeout>>(undefined);

  useEffect(() => {
    clearTimeout(hideTimer.current);
    clearTimeout(clearTimer.current);
    const slideOut = () => {
      setShown(false);
      clearTimer.current = setTimeout(() => setContent(null), SLIDE_MS);
    };
    if (!isOnline) {
      setContent('offline');
      setShown(true);
    } else if (wasOffline) {
      setContent('restored');
      setShown(true);
      hideTimer.current = setTimeout(() => {
        slideOut();
        connectivity.getState().clearWasOffline();
      }, RESTORED_SHOWN_MS);
    } else {
      slideOut();
    }
    return () => {
      clearTimeout(hideTimer.current);
      clearTimeout(clearTimer.current);
    };
  }, [isOnline, wasOffline, connectivity]);

  return (
    <div className={`vk-banner${shown ? ' vk-banner-shown' : ''}`} aria-live="polite">
      {content && (
        <div className={`vk-banner-content vk-banner-${content}`} role="status">
          {content === 'offline' ? <WarningIcon /> : <CheckIcon />}
          <span>{content === 'offline' ? t('banner.interrupted') : t('banner.restored')}</span>
        </div>
      )}
    </div>
  );
}
