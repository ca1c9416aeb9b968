// Chooses the one full-window screen from the session and first-run state.
export type SignInMode = 'login' | 'register';
export type FirstRun = 'pending' | 'yes' | 'no';
export type ConnectingContext = 'session-restore' | 'onboarding-check';

export interface GateInputs {
  isInitialized: boolean;
  isAuthenticated: boolean;
  isGuest: boolean;
  signInMode: SignInMode | null;
  firstRun: FirstRun;
  templateStepDone: boolean;
}

export type Screen =
  | { kind: 'connecting'; context: ConnectingContext }
  | { kind: 'welcome' }
  | { kind: 'sign-in'; mode: SignInMode }
  | { kind: 'template-pick' }
  | { kind: 'main-shell' };

/** Screens a feature supplies; the connecting screen and the main shell always exist. */
export type FeatureScreen = 'welcome' | 'sign-in' | 'template-pick';

/**
 * The first rule that matches picks the screen. A rule whose screen no feature supplies
 * falls through to the next one, so the window is never left empty: without a picker the
 * first run opens the main shell and the template step stays pending for when one exists.
 */
export function chooseScreen(i: GateInputs, has: (s: FeatureScreen) => boolean = () => true): Screen {
  if (!i.isInitialized) return { kind: 'connecting', context: 'session-restore' };
  if (!i.isAuthenticated) {
    if (!i.signInMode && has('welcome')) return { kind: 'welcome' };
    if (has('sign-in')) return { kind: 'sign-in', mode: i.signInMode ?? 'register' };
    // Nothing to sign in with: wait on the restore screen, whose retry stays available.
    return has('welcome') ? { kind: 'welcome' } : { kind: 'connecting', context: 'session-restore' };
  }
  if (i.isGuest) return { kind: 'main-shell' };
  if (i.firstRun === 'pending') return { kind: 'connecting', context: 'onboarding-check' };
  if (i.firstRun === 'yes' && !i.templateStepDone && has('template-pick')) return { kind: 'template-pick' };
  return { kind: 'main-shell' };
}

export function bootLabel(s: Screen): string {
  switch (s.kind) {
    case 'connecting':
      return `spinner:${s.context}`;
    case 'welcome':
      return 'welcome';
    case 'sign-in':
      return `auth:${s.mode}`;
    case 'template-pick':
      return 'template-pick';
    case 'main-shell':
      return 'main-shell';
  }
}

const SEEDED_WORKSPACE_NAMES = new Set(['Macro desk', 'Crypto trader', 'Today']);

/** The template step counts as done at start when it was completed or the user has own workspaces. */
export function templateStepDoneAtStart(ls: Pick<Storage, 'getItem'> | undefined): boolean {
  try {
    if (ls?.getItem('veko:onboarding-template-shown') === '1') return true;
    const raw = ls?.getItem('veko:workspaces-v2');
    if (!raw) return false;
    const parsed: unknown = JSON.parse(raw);
    const list = Array.isArray(parsed)
      ? parsed
      : parsed && typeof parsed === 'object' && Array.isArray((parsed as { workspaces?: unknown }).workspaces)
        ? (parsed as { workspaces: unknown[] }).workspaces
        : [];
    return list.some((w) => {
      const name = (w as { name?: unknown } | null)?.name;
      return typeof name === 'string' && !SEEDED_WORKSPACE_NAMES.has(name);
    });
  } catch {
    return false;
  }
}
