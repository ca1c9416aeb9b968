// @vitest-environment jsdom
// Every state of the gate, with the screens the features really register, shows something a
// user can act on; none leaves the window empty.
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from 'vitest';
import './account/register';
import './assistant/register';
import './workspace/register';
import { BootStore } from './core/boot/bootStore';
import { loadFeatures } from './core/boot/features';
import type { GateInputs } from './core/boot/gate';
import { setLanguageOverride } from './core/i18n';
import { AppRoot } from './core/ui/AppRoot';
import { registerStartupAction } from './core/ui/registry';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;

// The chat column loads its code on first show; having it transformed up front keeps the wait short.
beforeAll(() => import('./assistant/ui/ChatPanel'), 60_000);

beforeEach(() => {
  vi.useFakeTimers();
  setLanguageOverride('en');
  // Start-up actions may ask the backend; nothing answers here.
  vi.stubGlobal('fetch', () => Promise.reject(new TypeError('Failed to fetch')));
  vi.spyOn(console, 'info').mockImplementation(() => undefined);
  // A desktop-sized window keeps the chat column open.
  Object.defineProperty(window, 'innerWidth', { value: 1600, configurable: true });
  Element.prototype.scrollTo ??= () => undefined; // not in jsdom
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const signedIn = { isInitialized: true, isAuthenticated: true, isGuest: false, signInMode: null } as const;

const enabledButtons = () =>
  [...host.querySelectorAll('button')].filter((b) => !b.disabled).map((b) => b.getAttribute('aria-label') || b.textContent?.trim());

describe('every gate state shows something to act on', () => {
  it.each<[string, Partial<GateInputs>, string, string]>([
    ['restoring the session', { isInitialized: false }, 'connecting', 'Try again'],
    ['signed out', { isInitialized: true, isAuthenticated: false, signInMode: null }, 'welcome', 'Get started free'],
    ['signing in', { isInitialized: true, isAuthenticated: false, signInMode: 'login' }, 'sign-in', 'Sign in with email'],
    ['creating an account', { isInitialized: true, isAuthenticated: false, signInMode: 'register' }, 'sign-in', 'Create account with email'],
    ['first-run decision pending', { ...signedIn, firstRun: 'pending' }, 'connecting', 'Try again'],
    ['a guest', { ...signedIn, isGuest: true, firstRun: 'pending' }, 'main-shell', 'Sign Up'],
    ['a returning user', { ...signedIn, firstRun: 'no' }, 'main-shell', 'Press Ctrl+? for shortcuts'],
    // No feature supplies the desk picker yet: the main shell, with the step still to do.
    ['a first-run account', { ...signedIn, firstRun: 'yes', templateStepDone: false }, 'main-shell', 'Press Ctrl+? for shortcuts'],
    ['signed in while the features still load', { ...signedIn, firstRun: 'no', featuresReady: false }, 'connecting', 'Try again'],
  ])('%s', async (_name, state, screen, action) => {
    BootStore.setState({ isInitialized: false, isAuthenticated: false, isGuest: false, signInMode: null, firstRun: 'pending', templateStepDone: false, featuresReady: true, ...state });
    act(() => root.render(<AppRoot />));
    const app = host.querySelector('.vk-app')!;
    expect(app.getAttribute('data-screen')).toBe(screen);
    expect(app.textContent!.trim()).not.toBe('');
    if (screen === 'connecting') {
      expect(app.textContent).toContain('Connecting…');
      // A stalled wait turns into a problem view with a retry.
      await act(async () => void vi.advanceTimersByTime(12_000));
    }
    if (screen === 'main-shell') {
      // The question box is there to type into once the chat column's code has loaded; its send
      // button waits for text.
      await vi.waitFor(
        async () => {
          await act(async () => undefined);
          expect(app.querySelector('textarea[aria-label="Message"]')).not.toBeNull();
        },
        { timeout: 15_000 },
      );
    }
    expect(enabledButtons()).toContain(action);
    if (state.firstRun === 'yes') expect(BootStore.getState().templateStepDone).toBe(false);
  });
});

describe('features loaded after the entry', () => {
  it('hold the start-up actions until they arrive, then all run in step order', async () => {
    const ran: string[] = [];
    registerStartupAction(0.2, () => void ran.push('entry'));
    let arrive: () => void = () => undefined;
    loadFeatures(
      () =>
        new Promise<void>((resolve) => {
          arrive = () => {
            registerStartupAction(0.1, () => void ran.push('feature'));
            resolve();
          };
        }),
    );
    BootStore.setState({ isInitialized: true, isAuthenticated: false, signInMode: null });
    act(() => root.render(<AppRoot />));
    // The sign-in screens need none of the features.
    expect(host.querySelector('.vk-app')!.getAttribute('data-screen')).toBe('welcome');
    await act(async () => undefined);
    expect(ran).toEqual([]);
    expect(BootStore.getState().featuresReady).toBe(false);
    await act(async () => arrive());
    expect(ran).toEqual(['feature', 'entry']);
    expect(BootStore.getState().featuresReady).toBe(true);
  });
});
