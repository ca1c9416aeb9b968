// The quick-add dialog: "veko:open-watchlist-quickadd" opens it (optionally prefilled); the
// typed symbol, alias resolved and kind inferred, goes to the active watchlist.
import { useEffect, useRef, useState } from 'react';
import { onAppEvent } from '../core/events/appEvents';
import { useTranslate } from '../core/i18n/useLanguage';
import { assetFromSymbol } from '../shared/asset/assetRef';
import { AssetStore } from './instance';
import { ModalLayer } from '../shared/ui/ModalLayer';

/** The asset a typed text stands for, or null for blank text. */
export function quickAddAsset(text: string) {
  return text.trim() ? assetFromSymbol(text) : null;
}

export function QuickAddDialog() {
  const t = useTranslate();
  const [open, setOpen] = useState(false);
  const [text, setText] = useState('');
  const input = useRef<HTMLInputElement>(null);

  useEffect(
    () =>
      onAppEvent('veko:open-watchlist-quickadd', (detail) => {
        const symbol = typeof detail?.symbol === 'string' ? detail.symbol : '';
        setText(symbol.toUpperCase());
        setOpen(true);
      }),
    [],
  );
  useEffect(() => {
    if (!open) return;
    const before = document.activeElement as HTMLElement | null;
    input.current?.focus();
    const onKey = (e: KeyboardEvent) => e.key === 'Escape' && setOpen(false);
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      before?.focus?.();
    };
  }, [open]);
  if (!open) return null;

  const add = () => {
    const asset = quickAddAsset(text);
    if (!asset) return;
    AssetStore.getState().addToWatchlist(asset);
    setText('');
    setOpen(false);
  };
  return (
    <ModalLayer>
      <div className="vx-backdrop" onMouseDown={(e) => e.target === e.currentTarget && setOpen(false)}>
        <div className="vx-dialog vx-quickadd" role="dialog" aria-modal="true" aria-labelledby="vx-quickadd-title">
          <h2 id="vx-quickadd-title">{t('quickAdd.title')}</h2>
          <input
            ref={input}
            type="text"
            aria-label={t('quickAdd.symbol')}
            placeholder={t('quickAdd.placeholder')}
            value={text}
            spellCheck={false}
            autoComplete="off"
            onChange={(e) => setText(e.target.value.toUpperCase())}
            onKeyDown={(e) => {
              if (e.key === 'Enter') {
                e.preventDefault();
                add();
              }
            }}
          />
          <p className="vx-hint">{t('quickAdd.hint')}</p>
          <div className="vx-editor-buttons">
            <button type="button" className="vx-btn vx-btn-primary" disabled={!text.trim()} onClick={add}>
              {t('quickAdd.add')}
            </button>
            <button type="button" className="vx-btn" onClick={() => setOpen(false)}>
              {t('quickAdd.cancel')}
            </button>
          </div>
        </div>
      </div>
    </ModalLayer>
  );
}
