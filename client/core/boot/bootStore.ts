// Inputs of the screen gate that live only for the run, plus the session flags it mirrors.
import { createStore } from 'zustand/vanilla';
import { templateStepDoneAtStart, type FirstRun, type GateInputs, type SignInMode } from './gate';

export interface SessionFlags {
  isInitialized: boolean;
  isAuthenticated: boolean;
  isGuest: boolean;
}

/** Actions supplied by the session and first-run layers once they exist. */
export interface BootHooks {
  retrySessionRestore?: () => Promise<void>;
  requestFirstRun?: () => Promise<void>;
}

export interface BootState extends GateInputs {
  guestBannerDismissed: boolean;
  hooks: BootHooks;
  setSession(flags: SessionFlags): void;
  setFirstRun(v: FirstRun): void;
  chooseSignInMode(mode: SignInMode | null): void;
  completeTemplateStep(): void;
  dismissGuestBanner(): void;
  setHooks(h: BootHooks): void;
}

function localStorageOrUndefined(): Storage | undefined {
  try {
    return globalThis.localStorage;
  } catch {
    return undefined;
  }
}

export const BootStore = createStore<BootState>()((set) => ({
  isInitialized: false,
  isAuthenticated: false,
  isGuest: false,
  signInMode: null,
  firstRun: 'pending',
  templateStepDone: templateStepDoneAtStart(localStorageOrUndefined()),
  guestBannerDismissed: false,
  hooks: {},
  setSession: (flags) => set(flags),
  setFirstRun: (firstRun) => set({ firstRun }),
  chooseSignInMode: (signInMode) => set({ signInMode }),
  completeTemplateStep: () => set({ templateStepDone: true }),
  dismissGuestBanner: () => set({ guestBannerDismissed: true }),
  setHooks: (h) => set((s) => ({ hooks: { ...s.hooks, ...h } })),
}));
