import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { useTranslate } from '../i18n/useLanguage';
import { ToastStore, type ToastState } from './toastStore';

const ICONS = { success: '✓', info: 'ℹ', warn: '⚠', error: '⨯' } as const;

/** Shows the toasts at the top right, under the title strip. */
export function ToastHost({ store = ToastStore }: { store?: StoreApi<ToastState> }) {
  const toasts = useStore(store, (s) => s.toasts);
  const t = useTranslate();
  if (toasts.length === 0) return null;
  return (
    <div className="veko-toasts" style={{ position: 'fixed', top: 36, right: 12, width: 320, zIndex: 1000 }}>
      {toasts.map((toast) => (
        <div
          key={toast.id}
          role={toast.kind === 'error' ? 'alert' : 'status'}
          className={`veko-toast veko-toast--${toast.kind}`}
          data-kind={toast.kind}
        >
          <span className="veko-toast__icon" aria-hidden="true">
            {ICONS[toast.kind]}
          </span>
          <span className="veko-toast__message">{toast.message}</span>
          <button type="button" className="veko-toast__close" aria-label={t('common.dismiss')} onClick={() => store.getState().dismiss(toast.id)}>
            ×
          </button>
        </div>
      ))}
    </div>
  );
}
