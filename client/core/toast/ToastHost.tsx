import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { useTranslate } from '../i18n/useLanguage';
import { flags } from '../platform';
import { CheckIcon, CloseIcon, ErrorIcon, InfoIcon, WarningIcon } from '../ui/icons';
import { ToastStore, type ToastState } from './toastStore';
import './toast.css';

const ICONS = { success: CheckIcon, info: InfoIcon, warn: WarningIcon, error: ErrorIcon } as const;

/** Shows the toasts at the top right, under the title strip. */
export function ToastHost({ store = ToastStore }: { store?: StoreApi<ToastState> }) {
  const toasts = useStore(store, (s) => s.toasts);
  const t = useTranslate();
  if (toasts.length === 0) return null;
  const bar = flags.isTouch || flags.isWebBuild;
  return (
    <div className={`veko-toasts${bar ? ' veko-toasts--bar' : ''}`} data-testid="toasts">
      {toasts.map((toast) => {
        const Icon = ICONS[toast.kind];
        return (
          <div
            key={toast.id}
            role={toast.kind === 'error' ? 'alert' : 'status'}
            className={`veko-toast veko-toast--${toast.kind}`}
            data-kind={toast.kind}
          >
            <span className="veko-toast__icon">
              <Icon />
            </span>
            <span className="veko-toast__message">{toast.message}</span>
            <button
              type="button"
              className="veko-toast__close"
              aria-label={t('common.dismiss')}
              title={t('common.dismiss')}
              onClick={() => store.getState().dismiss(toast.id)}
            >
              <CloseIcon />
            </button>
          </div>
        );
      })}
    </div>
  );
}
