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
  ])('%s', async (_name, state, screen, action) => {
    BootStore.setState({ isInitialized: false, isAuthenticated: false, isGuest: false, signInMode: null, firstRun: 'pending', templateStepDone: false, ...state });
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

describe('start-up actions', () => {
  it('run once the root mounts, in step order whatever the order they were registered in, and clean up on unmount', () => {
    const ran: string[] = [];
    registerStartupAction(0.2, () => {
      ran.push('later');
      return () => ran.push('later undone');
    });
    registerStartupAction(0.1, () => void ran.push('earlier'));
    BootStore.setState({ isInitialized: true, isAuthenticated: false, signInMode: null });
    act(() => root.render(<AppRoot />));
    expect(ran.filter((r) => r === 'earlier' || r === 'later')).toEqual(['earlier', 'later']);
    act(() => root.unmount());
    expect(ran).toContain('later undone');
  });
});
