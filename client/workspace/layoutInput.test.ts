// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { runLayoutShortcut } from './layoutShortcuts';
import { createLayoutStore, type DockingHandle } from './layoutStore';
import { dragWidth } from './splitter';

describe('splitter drag', () => {
  it.each([
    // region, start width, pointer start x, pointer x, touch, expected width
    ['sidebar', 240, 300, 360, false, 300],
    ['sidebar', 240, 300, 2000, false, 480],
    ['sidebar', 240, 300, 0, false, 180],
    ['chat', 300, 1000, 940, false, 360],
    ['chat', 300, 1000, 0, false, 600],
    ['chat', 300, 1000, 2000, false, 280],
    ['activityRail', 260, 1200, 1100, false, 360],
    ['activityRail', 260, 1200, 0, true, 320],
    ['chat', 260, 1000, 2000, true, 220],
  ] as const)('%s from %d, pointer %d -> %d (touch %s) gives %d', (region, start, x0, x, touch, want) => {
    expect(dragWidth(region, start, x0, x, touch)).toBe(want);
  });
});

describe('layout shortcuts', () => {
  function setup() {
    const store = createLayoutStore({ track: () => {} });
    const s = store.getState();
    const spies = {
      toggleSidebar: vi.spyOn(s, 'toggleSidebar').mockImplementation(() => {}),
      toggleChat: vi.spyOn(s, 'toggleChat').mockImplementation(() => {}),
      openDashboardTab: vi.spyOn(s, 'openDashboardTab').mockImplementation(() => {}),
      openPortfolioTab: vi.spyOn(s, 'openPortfolioTab').mockImplementation(() => {}),
      closeActiveTab: vi.spyOn(s, 'closeActiveTab').mockImplementation(() => {}),
      activateTabAt: vi.spyOn(s, 'activateTabAt').mockImplementation(() => {}),
      cycleTab: vi.spyOn(s, 'cycleTab').mockImplementation(() => {}),
    };
    store.setState({ docking: {} as DockingHandle });
    return { store, spies };
  }
  const key = (k: string, mods: Partial<Record<'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey', boolean>> = {}) => ({
    key: k, ctrlKey: false, metaKey: false, shiftKey: false, altKey: false, ...mods,
  });

  it.each([
    ['Ctrl+B', key('b', { ctrlKey: true }), 'toggleSidebar', []],
    ['Cmd+B', key('b', { metaKey: true }), 'toggleSidebar', []],
    ['Ctrl+J (caps lock)', key('J', { ctrlKey: true }), 'toggleChat', []],
    ['Cmd+D', key('d', { metaKey: true }), 'openDashboardTab', []],
    ['Ctrl+P', key('p', { ctrlKey: true }), 'openPortfolioTab', []],
    ['Ctrl+W', key('w', { ctrlKey: true }), 'closeActiveTab', []],
    ['Ctrl+5', key('5', { ctrlKey: true }), 'activateTabAt', [5]],
    ['Ctrl+Tab', key('Tab', { ctrlKey: true }), 'cycleTab', [1]],
    ['Ctrl+Shift+Tab', key('Tab', { ctrlKey: true, shiftKey: true }), 'cycleTab', [-1]],
  ] as const)('%s', (_name, e, action, args) => {
    const { store, spies } = setup();
    expect(runLayoutShortcut(e, store)).toBe(true);
    expect(spies[action]).toHaveBeenCalledWith(...args);
  });

  it.each([
    ['Cmd+Tab belongs to the system', key('Tab', { metaKey: true })],
    ['Ctrl+0', key('0', { ctrlKey: true })],
    ['plain B', key('b')],
    ['Ctrl+Shift+I belongs to the chat', key('I', { ctrlKey: true, shiftKey: true })],
    ['Ctrl+Alt+B', key('b', { ctrlKey: true, altKey: true })],
  ])('%s is left alone', (_name, e) => {
    const { store, spies } = setup();
    expect(runLayoutShortcut(e, store)).toBe(false);
    for (const spy of Object.values(spies)) expect(spy).not.toHaveBeenCalled();
  });

  it('side columns toggle while the docking area is still loading (or never loaded); tab keys are taken and do nothing', () => {
    const store = createLayoutStore({ track: () => {} });
    expect(store.getState().docking).toBeNull();
    expect(runLayoutShortcut(key('b', { ctrlKey: true }), store)).toBe(true);
    expect(runLayoutShortcut(key('j', { metaKey: true }), store)).toBe(true);
    expect(store.getState()).toMatchObject({ sidebarCollapsed: true, chatCollapsed: true });
    for (const e of [key('w', { ctrlKey: true }), key('d', { ctrlKey: true }), key('3', { ctrlKey: true }), key('Tab', { ctrlKey: true })]) {
      expect(runLayoutShortcut(e, store)).toBe(true);
    }
    expect(store.getState().docking).toBeNull();
  });
});
