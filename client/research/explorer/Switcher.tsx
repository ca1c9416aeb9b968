// The watchlist switcher: the active list with its size and pending mark; the list of groups,
// an inline editor for a new one, and the way to the manage dialog.
import { useRef, useState } from 'react';
import { Check, ChevronDown, Plus, Settings2 } from 'lucide-react';
import { useStore } from 'zustand';
import { useTranslate } from '../../core/i18n/useLanguage';
import { activeGroupOf, AssetStore, type WatchlistGroup } from '../../watchlists';
import { failureText } from './errors';
import { ManageDialog, NAME_MAX } from './ManageDialog';
import { useDismiss } from '../../shared/ui/useDismiss';


function PendingDot() {
  const t = useTranslate();
  return <span className="vx-pending" role="img" aria-label={t('explorer.switcher.pending')} title={t('explorer.switcher.pendingTooltip')} />;
}

function NewListEditor({ onDone, onCreated }: { onDone: () => void; onCreated: () => void }) {
  const t = useTranslate();
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const submit = async () => {
    const trimmed = name.trim();
    if (!trimmed) return onDone();
    setBusy(true);
    try {
      await AssetStore.getState().createWatchlistGroup(trimmed);
      onCreated();
    } catch (e) {
      setError(failureText(e, t('explorer.switcher.createFailed'), t));
      setBusy(false);
    }
  };
  return (
    <div className="vx-editor">
      <input
        autoFocus
        type="text"
        aria-label={t('explorer.switcher.namePlaceholder')}
        placeholder={t('explorer.switcher.namePlaceholder')}
        maxLength={NAME_MAX}
        value={name}
        onChange={(e) => {
          setName(e.target.value);
          setError(null);
        }}
        onKeyDown={(e) => {
          if (e.key === 'Enter') {
            e.preventDefault();
            void submit();
          } else if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            onDone();
          }
        }}
      />
      {error && (
        <p className="vx-error" role="alert">
          {error}
        </p>
      )}
      <div className="vx-editor-buttons">
        <button type="button" className="vx-btn vx-btn-primary" disabled={busy} onClick={() => void submit()}>
          {t('explorer.switcher.create')}
        </button>
        <button type="button" className="vx-btn" onClick={onDone}>
          {t('explorer.switcher.cancel')}
        </button>
      </div>
    </div>
  );
}

export function Switcher() {
  const t = useTranslate();
  const groups = useStore(AssetStore, (s) => s.watchlists);
  const activeId = useStore(AssetStore, (s) => s.activeWatchlistId);
  const active: WatchlistGroup | null = activeGroupOf(groups, activeId);
  const [open, setOpen] = useState(false);
  const [editing, setEditing] = useState(false);
  const [manage, setManage] = useState(false);
  const box = useRef<HTMLDivElement>(null);

  const close = () => {
    setOpen(false);
    setEditing(false);
  };
  useDismiss(open, box, close);

  return (
    <div className="vx-switcher" ref={box}>
      <button type="button" className="vx-switcher-btn" title={t('explorer.switcher.button')} aria-expanded={open} aria-haspopup="dialog" onClick={() => (open ? close() : setOpen(true))}>
        <span className="vx-tag">{t('explorer.switcher.tag')}</span>
        <span className="vx-switcher-name">{active?.name ?? t('explorer.switcher.main')}</span>
        <span className="vx-count" aria-label={t('explorer.switcher.items', { n: String(active?.symbols.length ?? 0) })}>
          {active?.symbols.length ?? 0}
        </span>
        {active?.pendingSync && <PendingDot />}
        <ChevronDown className="vx-chevron" aria-hidden="true" />
      </button>
      {open && (
        <div className="vx-popover" role="dialog" aria-label={t('explorer.switcher.button')}>
          <ul className="vx-group-list">
            {groups.map((g) => (
              <li key={g.id}>
                <button
                  type="button"
                  className="vx-group"
                  aria-current={g.id === active?.id ? 'true' : undefined}
                  onClick={() => {
                    AssetStore.getState().setActiveWatchlist(g.id);
                    close();
                  }}
                >
                  <span className="vx-check">{g.id === active?.id && <Check aria-hidden="true" />}</span>
                  <span className="vx-group-name">{g.name}</span>
                  {g.pendingSync && <PendingDot />}
                  <span className="vx-count">{g.symbols.length}</span>
                </button>
              </li>
            ))}
          </ul>
          <div className="vx-sep" role="separator" />
          {editing ? (
            <NewListEditor onDone={() => setEditing(false)} onCreated={close} />
          ) : (
            <button type="button" className="vx-group" onClick={() => setEditing(true)}>
              <Plus aria-hidden="true" className="vx-inline-icon" />
              {t('explorer.switcher.newList')}
            </button>
          )}
          <button
            type="button"
            className="vx-group"
            onClick={() => {
              close();
              setManage(true);
            }}
          >
            <Settings2 aria-hidden="true" className="vx-inline-icon" />
            {t('explorer.switcher.manage')}
          </button>
        </div>
      )}
      {manage && <ManageDialog onClose={() => setManage(false)} />}
    </div>
  );
}
