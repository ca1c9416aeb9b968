// Plugs the layout into the main frame and the application root's start-up actions.
import { BootStore } from '../core/boot/bootStore';
import { registerRegion, registerStartupAction } from '../core/ui/registry';
import { ActivityRailColumn, ChatColumn, ExplorerColumn } from './columns';
import { MarketConfigStore } from '../shared/market/marketConfig';
import { DockingRegion } from './DockingRegion';
import { installDragEndReset } from '../shared/dnd/dragFlag';
import { installLayoutShortcuts } from './layoutShortcuts';
import { LayoutStore } from './layoutStore';
import './layout.css';

export const RESIZE_DEBOUNCE_MS = 150;

/** Runs `autoCollapse` at once and 150 ms after the last resize. Returns the uninstaller. */
export function installAutoCollapse(win: Window = window): () => void {
  let timer: ReturnType<typeof setTimeout> | null = null;
  const run = () => LayoutStore.getState().autoCollapse(win.innerWidth);
  const onResize = () => {
    if (timer !== null) clearTimeout(timer);
    timer = setTimeout(() => {
      timer = null;
      run();
    }, RESIZE_DEBOUNCE_MS);
  };
  run();
  win.addEventListener('resize', onResize);
  return () => {
    if (timer !== null) clearTimeout(timer);
    win.removeEventListener('resize', onResize);
  };
}

/** The first sign-in of the run shows the activity rail, unless the user opened it already. */
function expandRailOnFirstSignIn(): () => void {
  let done = false;
  const check = (signedIn: boolean) => {
    if (done || !signedIn) return;
    done = true;
    LayoutStore.getState().expandActivityRailForSignIn();
  };
  check(BootStore.getState().isAuthenticated);
  return BootStore.subscribe((s) => check(s.isAuthenticated));
}

registerRegion('explorer', ExplorerColumn);
registerRegion('docking', DockingRegion);
registerRegion('chat', ChatColumn);
registerRegion('rail', ActivityRailColumn);

registerStartupAction(6, expandRailOnFirstSignIn);
registerStartupAction(9, () => installLayoutShortcuts());
registerStartupAction(10, () => installAutoCollapse());
// Before the session is restored, so it goes without a token; nothing waits for it.
registerStartupAction(13, () => {
  void MarketConfigStore.getState().load();
});
registerStartupAction(15, () => installDragEndReset());
