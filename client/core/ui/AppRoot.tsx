import { useEffect, useMemo, useRef } from 'react';
import { useStore } from 'zustand';
import { API_URL } from '../config';
import { installOnlineWatcher } from '../connectivity';
import { BootStore } from '../boot/bootStore';
import { logBootState } from '../boot/bootLog';
import { bootLabel, chooseScreen, type FeatureScreen, type Screen } from '../boot/gate';
import { ConnectingScreen } from './ConnectingScreen';
import { MainShell } from './MainShell';
import { registerStartupAction, screens, startupActions } from './registry';

// Step 11 of the root's start-up: the online/offline watcher.
registerStartupAction(11, () => installOnlineWatcher());

/** Whether a feature registered the component for a gate screen. */
export function screenRegistered(s: FeatureScreen): boolean {
  switch (s) {
    case 'welcome':
      return !!screens.welcome;
    case 'sign-in':
      return !!screens.signIn;
    case 'template-pick':
      return !!screens.templatePick;
  }
}

function useGateScreen(): Screen {
  const isInitialized = useStore(BootStore, (s) => s.isInitialized);
  const isAuthenticated = useStore(BootStore, (s) => s.isAuthenticated);
  const isGuest = useStore(BootStore, (s) => s.isGuest);
  const signInMode = useStore(BootStore, (s) => s.signInMode);
  const firstRun = useStore(BootStore, (s) => s.firstRun);
  const templateStepDone = useStore(BootStore, (s) => s.templateStepDone);
  return useMemo(
    () =>
      chooseScreen(
        { isInitialized, isAuthenticated, isGuest, signInMode, firstRun, templateStepDone },
        screenRegistered,
      ),
    [isInitialized, isAuthenticated, isGuest, signInMode, firstRun, templateStepDone],
  );
}

function retrySessionRestore(): Promise<void> {
  return BootStore.getState().hooks.retrySessionRestore?.() ?? Promise.resolve();
}

function requestFirstRun(): Promise<void> {
  return BootStore.getState().hooks.requestFirstRun?.() ?? Promise.resolve();
}

function GateScreen({ screen }: { screen: Screen }) {
  switch (screen.kind) {
    case 'connecting':
      return (
        <ConnectingScreen
          context={screen.context}
          onRetry={screen.context === 'session-restore' ? retrySessionRestore : requestFirstRun}
        />
      );
    case 'welcome': {
      const Welcome = screens.welcome;
      return Welcome ? <Welcome /> : null;
    }
    case 'sign-in': {
      const SignIn = screens.signIn;
      return SignIn ? <SignIn mode={screen.mode} /> : null;
    }
    case 'template-pick': {
      const Picker = screens.templatePick;
      return Picker ? <Picker onDone={() => BootStore.getState().completeTemplateStep()} /> : null;
    }
    case 'main-shell':
      return <MainShell />;
  }
}

export function AppRoot() {
  const screen = useGateScreen();
  const label = bootLabel(screen);
  const lastLabel = useRef<string | null>(null);

  useEffect(() => {
    const { isInitialized, isAuthenticated, isGuest } = BootStore.getState();
    lastLabel.current = logBootState(lastLabel.current, label, API_URL, { isInitialized, isAuthenticated, isGuest });
  }, [label]);

  useEffect(() => {
    const cleanups: (() => void)[] = [];
    // The features registered actions of their own when the entry imported them: all run in step order.
    for (const { step, run } of startupActions()) {
      try {
        const cleanup = run();
        if (typeof cleanup === 'function') cleanups.push(cleanup);
      } catch (e) {
        console.error(`[Veko:boot] start-up action ${step} failed`, e);
      }
    }
    return () => cleanups.reverse().forEach((c) => c());
  }, []);

  return (
    <div className="vk-app" data-screen={screen.kind}>
      <GateScreen screen={screen} />
    </div>
  );
}
