// Rename and delete watchlists. Failures show in a banner at the top of the dialog.
import { useEffect, useRef, useState } from 'react';
import { X } from 'lucide-react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import { AssetStore } from '../../watchlists';
import { failureText } from './errors';
import { ModalLayer } from '../../shared/ui/ModalLayer';

/** The longest watchlist name, here and in the switcher's new-list field. */
export const NAME_MAX = 60;

export function ManageDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslate();
  const groups = useStore(AssetStore, (s) => s.watchlists);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [confirming, setConfirming] = useState<string | null>(null);
  const [banner, setBanner] = useState<string | null>(null);
  const dialog = useRef<HTMLDivElement>(null);
  const skipCommit = useRef(false);
  const state = useRef({ renaming, confirming });
  state.current = { renaming, confirming };

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    dialog.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      if (state.current.renaming) setRenaming(null);
      else if (state.current.confirming) setConfirming(null);
      else onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      before?.focus?.();
    };
  }, [onClose]);

  const commitRename = async (id: string, current: string, text: string) => {
    setRenaming(null);
    if (skipCommit.current) {
      skipCommit.current = false;
      return;
    }
    const name = text.trim();
    if (!name || name === current) return;
    try {
      await AssetStore.getState().renameWatchlistGroup(id, name);
    } catch (e) {
      setBanner(failureText(e, t('explorer.manage.renameFailed'), t));
    }
  };
  const askDelete = (id: string) => {
    if (AssetStore.getState().watchlists.length <= 1) {
      setBanner(t('explorer.errors.lastWatchlist'));
      return;
    }
    setConfirming(id);
  };
  const remove = async (id: string) => {
    setConfirming(null);
    try {
      await AssetStore.getState().deleteWatchlistGroup(id);
    } catch (e) {
      setBanner(failureText(e, t('explorer.manage.deleteFailed'), t));
    }
  };

  return (
    <ModalLayer>
      <div className="vx-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div className="vx-dialog" role="dialog" aria-modal="true" aria-labelledby="vx-manage-title" tabIndex={-1} ref={dialog}>
          <header className="vx-dialog-head">
            <h2 id="vx-manage-title">{t('explorer.manage.title')}</h2>
            <button type="button" className="vx-icon-btn" aria-label={t('explorer.manage.close')} title={t('explorer.manage.close')} onClick={onClose}>
              <X aria-hidden="true" />
            </button>
          </header>
          {banner && (
            <p className="vx-banner" role="alert">
              {banner}
            </p>
          )}
          {groups.length === 0 ? (
            <p className="vx-empty">{t('explorer.manage.empty')}</p>
          ) : (
            <ul className="vx-manage-list">
              {groups.map((g) => (
                <li key={g.id} className="vx-manage-row">
                  {renaming === g.id ? (
                    <input
                      autoFocus
                      type="text"
                      aria-label={t('explorer.manage.nameLabel', { name: g.name })}
                      maxLength={NAME_MAX}
                      defaultValue={g.name}
                      onFocus={(e) => e.currentTarget.select()}
                      onBlur={(e) => void commitRename(g.id, g.name, e.currentTarget.value)}
                      onKeyDown={(e) => {
                        if (e.key === 'Enter') {
                          e.preventDefault();
                          e.currentTarget.blur();
                        } else if (e.key === 'Escape') {
                          skipCommit.current = true;
                          e.currentTarget.blur();
                        }
                      }}
                    />
                  ) : (
                    <span className="vx-manage-name">{g.name}</span>
                  )}
                  <span className="vx-count">{g.symbols.length}</span>
                  {confirming === g.id ? (
                    <span className="vx-confirm">
                      {t('explorer.manage.confirm')}
                      <button type="button" className="vx-btn vx-btn-danger" onClick={() => void remove(g.id)}>
                        {t('explorer.manage.yes')}
                      </button>
                      <button type="button" className="vx-btn" onClick={() => setConfirming(null)}>
                        {t('explorer.manage.no')}
                      </button>
                    </span>
                  ) : (
                    <span className="vx-hover-actions">
                      <button type="button" className="vx-btn" onClick={() => setRenaming(g.id)}>
                        {t('explorer.manage.rename')}
                      </button>
                      <button type="button" className="vx-btn" onClick={() => askDelete(g.id)}>
                        {t('explorer.manage.delete')}
                      </button>
                    </span>
                  )}
                </li>
              ))}
            </ul>
          )}
          <p className="vx-dialog-foot">{t('explorer.manage.footer')}</p>
        </div>
      </div>
    </ModalLayer>
  );
}
