// The destructive confirmation before a widget leaves the dashboard.
import { useEffect, useRef } from 'react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import { ModalLayer } from '../../../shared/ui/ModalLayer';

export function RemoveDialog({ title, onConfirm, onCancel }: { title: string; onConfirm: () => void; onCancel: () => void }) {
  const t = useTranslate();
  const cancel = useRef<HTMLButtonElement>(null);
  useEffect(() => {
    const opener = document.activeElement as HTMLElement | null;
    cancel.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Escape') onCancel();
    };
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('keydown', onKey);
      if (opener?.isConnected) opener.focus();
    };
  }, [onCancel]);
  return (
    <ModalLayer>
      <div className="vk-dash-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onCancel()}>
        <div className="vk-dash-dialog" role="alertdialog" aria-modal="true" aria-labelledby="vk-remove-title" aria-describedby="vk-remove-message">
          <h2 id="vk-remove-title">{t('dashGrid.confirm.title')}</h2>
          <p id="vk-remove-message">{t('dashGrid.confirm.message', { title })}</p>
          <div className="vk-dash-dialog-actions">
            <button type="button" className="vk-button" ref={cancel} onClick={onCancel}>
              {t('dashGrid.confirm.cancel')}
            </button>
            <button type="button" className="vk-button vk-button-danger" onClick={onConfirm}>
              {t('dashGrid.confirm.remove')}
            </button>
          </div>
        </div>
      </div>
    </ModalLayer>
  );
}
