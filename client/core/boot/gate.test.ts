import { describe, expect, it } from 'vitest';
import { bootLabel, chooseScreen, templateStepDoneAtStart, type GateInputs } from './gate';

const base: GateInputs = {
  isInitialized: true,
  isAuthenticated: true,
  isGuest: false,
  signInMode: null,
  firstRun: 'no',
  templateStepDone: false,
};

describe('screen gate', () => {
  it.each<[string, Partial<GateInputs>, string]>([
    ['restoring the session', { isInitialized: false, isAuthenticated: false }, 'spinner:session-restore'],
    ['restoring beats everything else', { isInitialized: false, isGuest: true, firstRun: 'pending' }, 'spinner:session-restore'],
    ['signed out, no mode', { isAuthenticated: false }, 'welcome'],
    ['signed out, login chosen', { isAuthenticated: false, signInMode: 'login' }, 'auth:login'],
    ['signed out, register chosen', { isAuthenticated: false, signInMode: 'register' }, 'auth:register'],
    ['guest never waits for first run', { isGuest: true, firstRun: 'pending' }, 'main-shell'],
    ['guest never sees the picker', { isGuest: true, firstRun: 'yes' }, 'main-shell'],
    ['first-run decision pending', { firstRun: 'pending' }, 'spinner:onboarding-check'],
    ['first run, template not done', { firstRun: 'yes' }, 'template-pick'],
    ['first run, template done', { firstRun: 'yes', templateStepDone: true }, 'main-shell'],
    ['returning user', {}, 'main-shell'],
  ])('%s', (_n, over, label) => {
    expect(bootLabel(chooseScreen({ ...base, ...over }))).toBe(label);
  });

  it.each<[string, Partial<GateInputs>, string[], string]>([
    ['first run without a picker opens the shell', { firstRun: 'yes' }, ['template-pick'], 'main-shell'],
    ['signed out without a welcome screen signs up', { isAuthenticated: false }, ['welcome'], 'auth:register'],
    ['a chosen mode without sign-in screens shows the welcome', { isAuthenticated: false, signInMode: 'login' }, ['sign-in'], 'welcome'],
  ])('a screen no feature supplies falls through: %s', (_n, over, missing, label) => {
    expect(bootLabel(chooseScreen({ ...base, ...over }, (s) => !missing.includes(s)))).toBe(label);
  });

  const ls = (entries: Record<string, string>) => ({ getItem: (k: string) => entries[k] ?? null });
  it.each<[string, Record<string, string>, boolean]>([
    ['nothing stored', {}, false],
    ['template shown flag', { 'veko:onboarding-template-shown': '1' }, true],
    ['only seeded workspaces', { 'veko:workspaces-v2': JSON.stringify([{ name: 'Today' }, { name: 'Macro desk' }]) }, false],
    ['an own workspace', { 'veko:workspaces-v2': JSON.stringify([{ name: 'Today' }, { name: 'Mine' }]) }, true],
    ['unreadable workspaces', { 'veko:workspaces-v2': '{bad' }, false],
  ])('template step at start: %s', (_n, entries, done) => {
    expect(templateStepDoneAtStart(ls(entries))).toBe(done);
  });
});
