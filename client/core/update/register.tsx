// Plugs updates into the frame: the check after sign-in and on the shell's menu event, the card
// (shell only), and the full-window update screen. The views load when first shown.
import { lazy, Suspense } from 'react';
import { useStore } from 'zustand';
import type { StoreApi } from 'zustand/vanilla';
import { setFullScreenPresenter, type FullScreenProps } from '../appConfig/AnnouncementPresenter';
import { BootStore } from '../boot/bootStore';
import { lazyLoader } from '../boot/lazy';
import { registerTexts } from '../i18n';
import { flags } from '../platform';
import { hasBridge } from '../shell/bridge';
import { listenShellEvent } from '../shell/events';
import { registerOverlay, registerStartupAction } from '../ui/registry';
import { updateTexts } from './texts';
import { UpdateStore, type UpdateState } from './updateStore';

export const CHECK_AFTER_SIGN_IN_MS = 3000;

const Card = lazy(() => lazyLoader.load(() => import('./UpdateCard')));
const Screen = lazy(() => lazyLoader.load(() => import('./UpdateScreen')));

export function UpdateCardHost() {
  const shown = useStore(UpdateStore, (s) => s.status === 'available' || s.status === 'downloading');
  // Updates are the shell's business: the browser build shows no card.
  return shown && hasBridge() ? (
    <Suspense fallback={null}>
      <Card />
    </Suspense>
  ) : null;
}

function UpdateScreenHost(props: FullScreenProps) {
  return (
    <Suspense fallback={null}>
      <Screen {...props} />
    </Suspense>
  );
}

interface SessionSource {
  getState(): { isAuthenticated: boolean };
  subscribe(fn: (s: { isAuthenticated: boolean }) => void): () => void;
}

/** Checks 3 s after each sign-in, and whenever the shell's menu asks. */
export function installUpdateTriggers(
  store: StoreApi<UpdateState> = UpdateStore,
  session: SessionSource = BootStore,
  listen: typeof listenShellEvent = listenShellEvent,
  enabled: boolean = !flags.isTouch && !flags.isAppStoreBuild && !flags.isWebBuild,
): () => void {
  if (!enabled) return () => undefined;
  let timer: ReturnType<typeof setTimeout> | null = null;
  let signedIn = false;
  const follow = (s: { isAuthenticated: boolean }) => {
    if (s.isAuthenticated === signedIn) return;
    signedIn = s.isAuthenticated;
    if (timer !== null) clearTimeout(timer);
    timer = null;
    if (signedIn)
      timer = setTimeout(() => {
        timer = null;
        void store.getState().checkForUpdates();
      }, CHECK_AFTER_SIGN_IN_MS);
  };
  follow(session.getState());
  const offSession = session.subscribe(follow);
  let offMenu: (() => void) | null = null;
  let stopped = false;
  void listen('menu-check-for-updates', () => void store.getState().checkForUpdates()).then((off) => {
    if (stopped) off();
    else offMenu = off;
  });
  return () => {
    stopped = true;
    if (timer !== null) clearTimeout(timer);
    offSession();
    offMenu?.();
  };
}

registerTexts('update', updateTexts);
registerOverlay('update-card', UpdateCardHost, 850);
setFullScreenPresenter(UpdateScreenHost);
registerStartupAction(14, () => installUpdateTriggers());
