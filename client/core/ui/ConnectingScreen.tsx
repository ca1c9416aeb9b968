import { useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { ConnectivityStore, type ConnectivityStoreApi } from '../connectivity';
import type { ConnectingContext } from '../boot/gate';
import { RetryIcon, WarningIcon } from './icons';
import { useTranslate } from '../i18n/useLanguage';

export const STALL_DELAY_MS: Record<ConnectingContext, number> = {
  'session-restore': 12000,
  'onboarding-check': 12000,
};

interface Props {
  context: ConnectingContext;
  onRetry: () => unknown;
  stallDelayMs?: number;
  connectivity?: ConnectivityStoreApi;
}

export function ConnectingScreen({ context, onRetry, stallDelayMs, connectivity = ConnectivityStore }: Props) {
  const t = useTranslate();
  const isOnline = useStore(connectivity, (s) => s.isOnline);
  const delay = stallDelayMs ?? STALL_DELAY_MS[context];
  const [stalled, setStalled] = useState(false);
  const [busy, setBusy] = useState(false);
  const [attempt, setAttempt] = useState(0);
  const mounted = useRef(true);

  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);

  useEffect(() => {
    setStalled(false);
    if (!isOnline) return undefined;
    const timer = setTimeout(() => setStalled(true), delay);
    return () => clearTimeout(timer);
  }, [isOnline, delay, attempt]);

  const retry = () => {
    if (busy) return;
    setBusy(true);
    setAttempt((n) => n + 1);
    let pending: unknown;
    try {
      pending = onRetry();
    } catch {
      pending = undefined;
    }
    Promise.resolve(pending)
      .catch(() => undefined)
      .finally(() => {
        if (mounted.current) setBusy(false);
      });
  };

  const problem = !isOnline || stalled || busy;
  return (
    <div className="vk-connecting" data-context={context}>
      {problem ? (
        <div className="vk-connecting-problem" role="alert">
          <WarningIcon className="vk-connecting-warning" />
          <p>{isOnline ? t('connecting.unreachable') : t('connecting.offline')}</p>
          <button type="button" className="vk-button" onClick={retry} disabled={busy} aria-busy={busy}>
            <RetryIcon className={busy ? 'vk-spin' : undefined} />
            {t('connecting.retry')}
          </button>
        </div>
      ) : (
        <div className="vk-connecting-wait" role="status">
          <span className="vk-spinner" aria-hidden="true" />
          <p>{t('connecting.title')}</p>
        </div>
      )}
    </div>
  );
}
