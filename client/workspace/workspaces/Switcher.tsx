// The workspace chip at the right of the title strip and its dropdown.
import { useEffect, useRef, useState } from 'react';
import { Check, Layers } from 'lucide-react';
import { useStore } from 'zustand';
import { onAppEvent } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import { WorkspaceIcon } from './icons';
import { desk } from './instance';
import { MENU_MAX_ITEMS, SAVED_MARK_MS, WorkspaceUi } from './uiStore';
import { WorkspaceStore } from './workspaceStore';
import { useDismiss } from '../../shared/ui/useDismiss';

/** True for a while after each "saved" event. */
function useSavedMark(): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    let timer: ReturnType<typeof setTimeout> | null = null;
    const off = onAppEvent('veko:workspace-saved', () => {
      if (timer !== null) clearTimeout(timer);
      setShown(true);
      timer = setTimeout(() => {
        timer = null;
        setShown(false);
      }, SAVED_MARK_MS);
    });
    return () => {
      off();
      if (timer !== null) clearTimeout(timer);
    };
  }, []);
  return shown;
}

export function WorkspaceSwitcher() {
  const t = useTranslate();
  const workspaces = useStore(WorkspaceStore, (s) => s.workspaces);
  const activeId = useStore(WorkspaceStore, (s) => s.activeWorkspaceId);
  const active = workspaces.find((w) => w.id === activeId) ?? null;
  const [open, setOpen] = useState(false);
  const saved = useSavedMark();
  const root = useRef<HTMLDivElement>(null);
  const chip = useRef<HTMLButtonElement>(null);
  const menu = useRef<HTMLDivElement>(null);

  useDismiss(open, root, (reason) => {
    setOpen(false);
    if (reason === 'escape') chip.current?.focus();
  });
  useEffect(() => {
    if (open) menu.current?.querySelector<HTMLButtonElement>('button')?.focus();
  }, [open]);

  const act = (run: () => void) => () => {
    setOpen(false);
    run();
  };

  return (
    <div className="vw-switcher" ref={root}>
      <button
        ref={chip}
        type="button"
        className="vw-chip"
        data-testid="workspace-chip"
        aria-expanded={open}
        aria-controls={open ? 'vw-switcher-menu' : undefined}
        title={active ? t('workspaces.chip.tooltip', { name: active.name }) : t('workspaces.chip.pick')}
        onClick={() => setOpen((o) => !o)}
      >
        {active ? <WorkspaceIcon icon={active.icon} /> : <Layers aria-hidden="true" width={14} height={14} />}
        <span className="vw-chip-name">{active ? active.name : t('workspaces.chip.none')}</span>
        {saved ? (
          <span className="vw-saved" role="status">
            <Check aria-hidden="true" width={12} height={12} />
            <span className="vw-sr">{t('workspaces.chip.saved')}</span>
          </span>
        ) : null}
      </button>
      {open ? (
        <div className="vw-menu" id="vw-switcher-menu" ref={menu} role="group" aria-labelledby="vw-menu-head">
          <div className="vw-menu-head" id="vw-menu-head">
            {t('workspaces.menu.header')}
          </div>
          {workspaces.length === 0 ? (
            <p className="vw-menu-empty">{t('workspaces.menu.empty')}</p>
          ) : (
            <ul className="vw-menu-list">
              {workspaces.slice(0, MENU_MAX_ITEMS).map((w) => (
                <li key={w.id}>
                  <button
                    type="button"
                    className="vw-menu-item"
                    aria-current={w.id === activeId ? 'true' : undefined}
                    onClick={act(() => desk.applyWorkspace(w.id))}
                  >
                    <WorkspaceIcon icon={w.icon} />
                    <span className="vw-menu-name">{w.name}</span>
                    {w.id === activeId ? <Check className="vw-menu-check" aria-hidden="true" width={13} height={13} /> : null}
                  </button>
                </li>
              ))}
            </ul>
          )}
          <div className="vw-menu-sep" />
          <button type="button" className="vw-menu-item" onClick={act(() => WorkspaceUi.getState().open('create'))}>
            {t('workspaces.menu.create')}
          </button>
          {active ? (
            <button type="button" className="vw-menu-item" onClick={act(() => void desk.saveCurrentToActive())}>
              {t('workspaces.menu.saveTo', { name: active.name })}
            </button>
          ) : null}
          <button type="button" className="vw-menu-item" onClick={act(() => WorkspaceUi.getState().open('manage'))}>
            {t('workspaces.menu.manage')}
          </button>
          {active ? (
            <button type="button" className="vw-menu-item" onClick={act(() => desk.detachWorkspace())}>
              {t('workspaces.menu.detach')}
            </button>
          ) : null}
        </div>
      ) : null}
    </div>
  );
}
