// Plugs workspaces into the frame: the title-strip chip, the dialogs, the events that open
// them or switch desks, and the daily switch to "Today".
import { lazy, Suspense } from 'react';
import { useStore } from 'zustand';
import { BootStore } from '../../core/boot/bootStore';
import { lazyLoader } from '../../core/boot/lazy';
import { onAppEvent } from '../../core/events/appEvents';
import { registerTexts } from '../../core/i18n';
import { registerOverlay, registerStartupAction, registerTitleItem } from '../../core/ui/registry';
import { desk } from './instance';
import { WorkspaceSwitcher } from './Switcher';
import { workspaceTexts } from './texts';
import { WorkspaceUi } from './uiStore';
import './workspaces.css';

const Dialogs = lazy(() => lazyLoader.load(() => import('./Dialogs')));

/** The dialogs' code loads when one first opens. */
function WorkspaceDialogsHost() {
  const open = useStore(WorkspaceUi, (s) => s.dialog !== null);
  return open ? (
    <Suspense fallback={null}>
      <Dialogs />
    </Suspense>
  ) : null;
}

function installWorkspaceEvents(): () => void {
  const offs = [
    onAppEvent('veko:open-create-workspace', () => WorkspaceUi.getState().open('create')),
    onAppEvent('veko:open-template-picker', () => WorkspaceUi.getState().open('templates')),
    onAppEvent('veko:switch-workspace', (p) => void desk.switchByName(typeof p?.name === 'string' ? p.name : '')),
  ];
  return () => offs.forEach((off) => off());
}

/** Once per run, when a signed-in user who is not on a first run reaches the main shell. */
export function installDailySwitch(run: () => unknown = () => desk.runDailySwitch()): () => void {
  let done = false;
  const check = () => {
    const s = BootStore.getState();
    if (done || !s.isAuthenticated || s.isGuest || s.firstRun !== 'no') return;
    done = true;
    run();
  };
  check();
  return BootStore.subscribe(check);
}

registerTexts('workspaces', workspaceTexts);
registerTitleItem('workspace-switcher', WorkspaceSwitcher);
registerOverlay('workspace-dialogs', WorkspaceDialogsHost, 60);
registerStartupAction(8, () => installDailySwitch());
registerStartupAction(18, installWorkspaceEvents);
