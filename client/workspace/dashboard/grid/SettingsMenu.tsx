// The footer's "Dashboard settings" menu: lock, reset, and every widget with a hide/show toggle.
import { useMemo, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { Check, Eye, EyeOff, Lock, LockOpen, RotateCcw, Settings } from 'lucide-react';
import { useLanguage, useTranslate } from '../../../core/i18n/useLanguage';
import { ShippedSeenStore, isNewDue } from './newBadge';
import { useDismiss } from '../../../shared/ui/useDismiss';

export interface MenuWidget {
  id: string;
  title: string;
  shippedIn?: string;
}

interface Props {
  widgets: readonly MenuWidget[];
  getVisibleIds: () => string[];
  locked: boolean;
  onToggleLock: () => void;
  onReset: () => void;
  onHide: (id: string) => void;
  onShow: (id: string) => void;
}

export function SettingsMenu({ widgets, getVisibleIds, locked, onToggleLock, onReset, onHide, onShow }: Props) {
  const t = useTranslate();
  const lang = useLanguage();
  const [open, setOpen] = useState(false);
  const [visible, setVisible] = useState<Set<string>>(new Set());
  const [countAtOpen, setCountAtOpen] = useState(0);
  const root = useRef<HTMLDivElement>(null);
  const seenAt = useStore(ShippedSeenStore, (s) => s.seenAt);

  useDismiss(open, root, () => setOpen(false));

  const sorted = useMemo(() => [...widgets].sort((a, b) => a.title.localeCompare(b.title, lang)), [widgets, lang]);

  const toggleOpen = () => {
    if (!open) {
      const ids = getVisibleIds();
      setVisible(new Set(ids));
      setCountAtOpen(ids.length);
    }
    setOpen(!open);
  };

  const toggleWidget = (id: string) => {
    const next = new Set(visible);
    if (visible.has(id)) {
      onHide(id);
      next.delete(id);
    } else {
      onShow(id);
      next.add(id);
    }
    setVisible(next);
  };

  const now = Date.now();
  return (
    <div className="vk-dash-settings" ref={root}>
      <button
        type="button"
        className="vk-icon-button vk-dash-settings-button"
        title={t('dashGrid.settings.button')}
        aria-label={t('dashGrid.settings.button')}
        aria-expanded={open}
        aria-haspopup="true"
        onClick={toggleOpen}
      >
        <Settings size={14} aria-hidden="true" />
      </button>
      {open && (
        <div className="vk-dash-menu" role="group" aria-label={t('dashGrid.settings.button')}>
          <div className="vk-dash-menu-section">{t('dashGrid.settings.layout')}</div>
          <button type="button" className="vk-dash-menu-item" onClick={onToggleLock}>
            {locked ? <Lock size={14} aria-hidden="true" /> : <LockOpen size={14} aria-hidden="true" />}
            <span>{t(locked ? 'dashGrid.settings.locked' : 'dashGrid.settings.unlocked')}</span>
          </button>
          <button
            type="button"
            className="vk-dash-menu-item"
            onClick={() => {
              onReset();
              setOpen(false);
            }}
          >
            <RotateCcw size={14} aria-hidden="true" />
            <span>{t('dashGrid.settings.reset')}</span>
          </button>
          <div className="vk-dash-menu-section">
            {t('dashGrid.settings.widgets')} <span className="vk-dash-menu-count">{`${countAtOpen}/${widgets.length}`}</span>
          </div>
          <ul className="vk-dash-menu-list">
            {sorted.map((w) => {
              const shown = visible.has(w.id);
              return (
                <li key={w.id}>
                  <button type="button" className="vk-dash-menu-item" aria-pressed={shown} data-menu-widget={w.id} onClick={() => toggleWidget(w.id)}>
                    {shown ? <Eye size={14} aria-hidden="true" /> : <EyeOff size={14} aria-hidden="true" />}
                    <span className="vk-dash-menu-title">{w.title}</span>
                    {isNewDue(w.shippedIn, seenAt, now) && <span className="vk-widget-new">{t('dashGrid.frame.newBadge')}</span>}
                    {shown && <Check size={14} className="vk-dash-menu-check" aria-hidden="true" />}
                  </button>
                </li>
              );
            })}
          </ul>
        </div>
      )}
    </div>
  );
}
