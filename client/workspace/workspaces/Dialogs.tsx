// The new-workspace dialog, the manage dialog and the template picker.
import { useEffect, useRef, useState, type ReactNode } from 'react';
import { X } from 'lucide-react';
import { useStore } from 'zustand';
import { track } from '../../core/analytics/track';
import { showToast } from '../../core/events/appEvents';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { ICON_NAMES, WorkspaceIcon, type WorkspaceIconName } from './icons';
import { desk } from './instance';
import { TEMPLATES, templateDescription, templateName, type DashboardTemplate } from './templates';
import { WorkspaceUi, type WorkspaceDialog } from './uiStore';
import { WorkspaceStore } from './workspaceStore';
import './workspaces.css';
import { ModalLayer } from '../../shared/ui/ModalLayer';

export const NAME_MAX = 48;

interface FrameProps {
  titleId: string;
  title: string;
  closeLabel: string;
  onClose: () => void;
  /** Escape asks this first; true when it handled the key (an inner step went back). */
  onEscape?: () => boolean;
  testId: string;
  wide?: boolean;
  children: ReactNode;
}

/** Backdrop, title and close button; Escape and a press outside close; focus returns on close. */
function DialogFrame({ titleId, title, closeLabel, onClose, onEscape, testId, wide, children }: FrameProps) {
  const dialog = useRef<HTMLDivElement>(null);
  const handlers = useRef({ onClose, onEscape });
  handlers.current = { onClose, onEscape };

  useEffect(() => {
    const before = document.activeElement as HTMLElement | null;
    if (!dialog.current?.contains(document.activeElement)) dialog.current?.focus();
    const onKey = (e: KeyboardEvent) => {
      if (e.key !== 'Escape') return;
      e.preventDefault();
      if (!handlers.current.onEscape?.()) handlers.current.onClose();
    };
    document.addEventListener('keydown', onKey);
    return () => {
      document.removeEventListener('keydown', onKey);
      // Opened from the dropdown, whose item is gone by now: back to the chip.
      const back = before?.isConnected ? before : document.querySelector<HTMLElement>('[data-testid="workspace-chip"]');
      back?.focus();
    };
  }, []);

  return (
    <ModalLayer>
      <div className="vw-backdrop" onMouseDown={(e) => e.target === e.currentTarget && onClose()}>
        <div
          className={wide ? 'vw-dialog vw-dialog-wide' : 'vw-dialog'}
          role="dialog"
          aria-modal="true"
          aria-labelledby={titleId}
          tabIndex={-1}
          ref={dialog}
          data-testid={testId}
        >
          <header className="vw-dialog-head">
            <h2 id={titleId}>{title}</h2>
            <button type="button" className="vw-icon-btn" aria-label={closeLabel} title={closeLabel} onClick={onClose}>
              <X aria-hidden="true" width={16} height={16} />
            </button>
          </header>
          {children}
        </div>
      </div>
    </ModalLayer>
  );
}

export function CreateWorkspaceDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslate();
  const [name, setName] = useState('');
  const [icon, setIcon] = useState<WorkspaceIconName>('ChartBar');
  const [snapshot, setSnapshot] = useState(true);
  const [activate, setActivate] = useState(true);
  const blank = name.trim() === '';

  const create = () => {
    if (blank) return;
    const id = WorkspaceStore.getState().createWorkspace(name, { icon, snapshot: snapshot ? desk.captureSnapshot() : {} });
    if (id && activate) desk.applyWorkspace(id);
    onClose();
  };

  return (
    <DialogFrame titleId="vw-create-title" title={t('workspaces.create.title')} closeLabel={t('workspaces.create.close')} onClose={onClose} testId="workspace-create">
      <form
        className="vw-form"
        onSubmit={(e) => {
          e.preventDefault();
          create();
        }}
      >
        <label className="vw-field">
          <span>{t('workspaces.create.name')}</span>
          <input
            autoFocus
            type="text"
            maxLength={NAME_MAX}
            placeholder={t('workspaces.create.placeholder')}
            value={name}
            onChange={(e) => setName(e.currentTarget.value)}
          />
        </label>
        <fieldset className="vw-icons">
          <legend>{t('workspaces.create.icon')}</legend>
          {ICON_NAMES.map((n) => (
            <button
              key={n}
              type="button"
              className="vw-icon-choice"
              aria-pressed={icon === n}
              aria-label={t(`workspaces.icons.${n}`)}
              title={t(`workspaces.icons.${n}`)}
              onClick={() => setIcon(n)}
            >
              <WorkspaceIcon icon={n} size={16} />
            </button>
          ))}
        </fieldset>
        <label className="vw-check">
          <input type="checkbox" checked={snapshot} onChange={(e) => setSnapshot(e.currentTarget.checked)} />
          {t('workspaces.create.snapshot')}
        </label>
        <label className="vw-check">
          <input type="checkbox" checked={activate} onChange={(e) => setActivate(e.currentTarget.checked)} />
          {t('workspaces.create.activate')}
        </label>
        <div className="vw-actions">
          <button type="button" className="vk-button" onClick={onClose}>
            {t('workspaces.create.cancel')}
          </button>
          <button type="submit" className="vk-button vk-button-primary" disabled={blank}>
            {t('workspaces.create.submit')}
          </button>
        </div>
      </form>
    </DialogFrame>
  );
}

export function ManageWorkspacesDialog({ onClose }: { onClose: () => void }) {
  const t = useTranslate();
  const workspaces = useStore(WorkspaceStore, (s) => s.workspaces);
  const [renaming, setRenaming] = useState<string | null>(null);
  const [draft, setDraft] = useState('');
  const [confirming, setConfirming] = useState<string | null>(null);
  const steps = useRef({ renaming, confirming });
  steps.current = { renaming, confirming };

  const onEscape = () => {
    if (steps.current.renaming) setRenaming(null);
    else if (steps.current.confirming) setConfirming(null);
    else return false;
    return true;
  };
  const commit = (id: string) => {
    WorkspaceStore.getState().rename(id, draft);
    setRenaming(null);
  };

  return (
    <DialogFrame
      titleId="vw-manage-title"
      title={t('workspaces.manage.title')}
      closeLabel={t('workspaces.manage.close')}
      onClose={onClose}
      onEscape={onEscape}
      testId="workspace-manage"
    >
      {workspaces.length === 0 ? (
        <p className="vw-empty">{t('workspaces.manage.empty')}</p>
      ) : (
        <ul className="vw-manage-list">
          {workspaces.map((w) => (
            <li key={w.id} className="vw-manage-row">
              <WorkspaceIcon icon={w.icon} />
              {renaming === w.id ? (
                <form
                  className="vw-rename"
                  onSubmit={(e) => {
                    e.preventDefault();
                    commit(w.id);
                  }}
                >
                  <input
                    autoFocus
                    type="text"
                    maxLength={NAME_MAX}
                    aria-label={t('workspaces.manage.nameLabel', { name: w.name })}
                    value={draft}
                    onFocus={(e) => e.currentTarget.select()}
                    onChange={(e) => setDraft(e.currentTarget.value)}
                  />
                  <button type="submit" className="vw-btn">
                    {t('workspaces.manage.saveName')}
                  </button>
                </form>
              ) : (
                <span className="vw-manage-name">{w.name}</span>
              )}
              {renaming === w.id ? null : confirming === w.id ? (
                <button
                  type="button"
                  className="vw-btn vw-btn-danger"
                  autoFocus
                  onClick={() => {
                    setConfirming(null);
                    WorkspaceStore.getState().deleteWorkspace(w.id);
                  }}
                >
                  {t('workspaces.manage.confirmDelete')}
                </button>
              ) : (
                <span className="vw-hover-actions" role="group" aria-label={t('workspaces.manage.actionsFor', { name: w.name })}>
                  <button
                    type="button"
                    className="vw-btn"
                    onClick={() => {
                      setConfirming(null);
                      setDraft(w.name);
                      setRenaming(w.id);
                    }}
                  >
                    {t('workspaces.manage.rename')}
                  </button>
                  <button
                    type="button"
                    className="vw-btn"
                    onClick={() => {
                      setRenaming(null);
                      setConfirming(w.id);
                    }}
                  >
                    {t('workspaces.manage.delete')}
                  </button>
                </span>
              )}
            </li>
          ))}
        </ul>
      )}
    </DialogFrame>
  );
}

export function TemplatePicker({ onClose }: { onClose: () => void }) {
  const t = useTranslate();
  const lang = useLanguage();
  const [chosen, setChosen] = useState<DashboardTemplate | null>(null);
  const chosenRef = useRef(chosen);
  chosenRef.current = chosen;

  const apply = (createWorkspace: boolean) => {
    if (!chosen) return;
    const result = desk.applyDashboardTemplate(chosen.id, { createWorkspace, seedWatchlistIfEmpty: true });
    if (result) {
      track('template_applied', { templateId: result.templateId, createdWorkspace: createWorkspace, watchlistSeeded: result.watchlistSeeded });
      showToast('success', t('workspaces.templates.applied', { name: templateName(chosen, lang) }));
    }
    onClose();
  };

  return (
    <DialogFrame
      titleId="vw-templates-title"
      title={chosen ? t('workspaces.templates.confirmTitle', { name: templateName(chosen, lang) }) : t('workspaces.templates.title')}
      closeLabel={t('workspaces.templates.cancel')}
      onClose={onClose}
      onEscape={() => {
        if (!chosenRef.current) return false;
        setChosen(null);
        return true;
      }}
      testId="template-picker"
      wide
    >
      {chosen ? (
        <div className="vw-confirm">
          <p>{t('workspaces.templates.confirmBody')}</p>
          <div className="vw-actions">
            <button type="button" className="vk-button" onClick={() => setChosen(null)}>
              {t('workspaces.templates.back')}
            </button>
            <button type="button" className="vk-button" onClick={() => apply(true)}>
              {t('workspaces.templates.saveAsNew')}
            </button>
            <button type="button" className="vk-button vk-button-primary" autoFocus onClick={() => apply(false)}>
              {t('workspaces.templates.apply')}
            </button>
          </div>
        </div>
      ) : (
        <>
          <p className="vw-subtitle">{t('workspaces.templates.subtitle')}</p>
          <ul className="vw-cards">
            {TEMPLATES.map((tpl) => (
              <li key={tpl.id}>
                <button type="button" className="vw-card" data-template={tpl.id} onClick={() => setChosen(tpl)}>
                  <span className="vw-card-head">
                    <WorkspaceIcon icon={tpl.icon} size={18} />
                    <span className="vw-card-name">{templateName(tpl, lang)}</span>
                  </span>
                  <span className="vw-card-desc">{templateDescription(tpl, lang)}</span>
                  <span className="vw-card-count">{t('workspaces.templates.widgets', { n: tpl.layout.length })}</span>
                </button>
              </li>
            ))}
          </ul>
          <p className="vw-note">{t('workspaces.templates.note')}</p>
        </>
      )}
    </DialogFrame>
  );
}

const VIEWS: Record<WorkspaceDialog, (p: { onClose: () => void }) => ReactNode> = {
  create: CreateWorkspaceDialog,
  manage: ManageWorkspacesDialog,
  templates: TemplatePicker,
};

/** Draws whichever workspace dialog is open. */
export default function WorkspaceDialogs() {
  const dialog = useStore(WorkspaceUi, (s) => s.dialog);
  if (!dialog) return null;
  const View = VIEWS[dialog];
  return <View key={dialog} onClose={() => WorkspaceUi.getState().close()} />;
}
