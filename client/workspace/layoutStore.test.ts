// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createLayoutStore, TAB_SAVE_DELAY_MS, type DockingHandle, type LayoutStoreOptions } from './layoutStore';
import type { TabRecord } from '../shared/tabs/tabKinds';

/** An in-memory docking area: groups of tabs, one active tab, change notifications. */
class FakeDocking implements DockingHandle {
  groups: { id: string; tabs: TabRecord[] }[] = [];
  active: string | null = null;
  private listeners = new Set<(k: 'added' | 'removed' | 'moved' | 'active') => void>();
  private nextGroup = 1;

  tabs() {
    return this.groups.flatMap((g) => g.tabs);
  }
  activeTabId() {
    return this.active;
  }
  activeGroupId() {
    return this.groups.find((g) => g.tabs.some((t) => t.id === this.active))?.id ?? null;
  }
  has(id: string) {
    return this.tabs().some((t) => t.id === id);
  }
  activate(id: string) {
    if (this.active === id) return;
    this.active = id;
    this.emit('active');
  }
  add(tab: TabRecord, groupId?: string) {
    if (this.has(tab.id)) throw new Error(`duplicate ${tab.id}`);
    let group = this.groups.find((g) => g.id === (groupId ?? this.activeGroupId()));
    if (!group) this.groups.push((group = { id: `g${this.nextGroup++}`, tabs: [] }));
    group.tabs.push(tab);
    this.emit('added');
    this.activate(tab.id);
  }
  remove(id: string) {
    for (const g of this.groups) g.tabs = g.tabs.filter((t) => t.id !== id);
    this.groups = this.groups.filter((g) => g.tabs.length > 0);
    this.emit('removed');
    if (this.active === id) this.activate(this.tabs()[0]?.id ?? '');
  }
  split(id: string) {
    const tab = this.tabs().find((t) => t.id === id)!;
    for (const g of this.groups) g.tabs = g.tabs.filter((t) => t.id !== id);
    this.groups.push({ id: `g${this.nextGroup++}`, tabs: [tab] });
    this.emit('moved');
  }
  onChange(l: (k: 'added' | 'removed' | 'moved' | 'active') => void) {
    this.listeners.add(l);
    return () => this.listeners.delete(l);
  }
  private emit(k: 'added' | 'removed' | 'moved' | 'active') {
    for (const l of this.listeners) l(k);
  }
}

const aapl = { symbol: 'AAPL', type: 'STOCK', name: 'Apple Inc.' } as const;

function setup(opts: LayoutStoreOptions = {}) {
  const track = vi.fn();
  const recent = vi.fn();
  const store = createLayoutStore({ track, recordRecentlyViewed: recent, ...opts });
  const dock = new FakeDocking();
  return { store, dock, track, recent, s: () => store.getState() };
}

const savedTabs = () => JSON.parse(localStorage.getItem('veko:openTabs') ?? 'null') as TabRecord[] | null;

beforeEach(() => {
  localStorage.clear();
  vi.useFakeTimers();
});
afterEach(() => vi.useRealTimers());

describe('autoCollapse', () => {
  type Step = number | 'toggleChat' | 'toggleSidebar';
  // Flags are [sidebar, chat, rail] collapsed after the whole sequence; the rail starts collapsed.
  const cases: { name: string; touch?: boolean; rail?: 'open'; steps: Step[]; expect: [boolean, boolean, boolean] }[] = [
    { name: 'wide window changes nothing', steps: [1300], expect: [false, false, true] },
    { name: '1300 -> 1000 collapses only the chat', steps: [1300, 1000], rail: 'open', expect: [false, true, false] },
    { name: '1000 -> 850 collapses the rest', steps: [1300, 1000, 850], rail: 'open', expect: [true, true, true] },
    { name: 'chat reopened by hand stays open on narrowing', steps: [1000, 'toggleChat', 850, 600], expect: [true, false, true] },
    { name: 'explorer hidden then reopened by hand stays', steps: ['toggleSidebar', 'toggleSidebar', 700], expect: [false, true, true] },
    { name: 'widening never expands', steps: [850, 1600], rail: 'open', expect: [true, true, true] },
    { name: 'exactly 900 and 1200 are not below', steps: [900], rail: 'open', expect: [false, true, false] },
    { name: 'touch: 1300 collapses the chat', touch: true, steps: [1300], rail: 'open', expect: [false, true, false] },
    { name: 'touch: 1100 collapses all', touch: true, steps: [1100], rail: 'open', expect: [true, true, true] },
  ];
  it.each(cases)('$name', ({ touch, rail, steps, expect: want }) => {
    const { s } = setup({ touch });
    if (rail === 'open') s().expandActivityRailForSignIn();
    for (const step of steps) {
      if (step === 'toggleChat') s().toggleChat();
      else if (step === 'toggleSidebar') s().toggleSidebar();
      else s().autoCollapse(step);
    }
    expect([s().sidebarCollapsed, s().chatCollapsed, s().activityRailCollapsed]).toEqual(want);
  });

  it('toggles record whether the user opened or hid the column', () => {
    const { s } = setup();
    s().toggleActivityRail();
    expect([s().activityRailCollapsed, s().activityRailManuallyOpened]).toEqual([false, true]);
    s().toggleActivityRail();
    expect([s().activityRailCollapsed, s().activityRailManuallyOpened]).toEqual([true, false]);
  });
});

describe('widths', () => {
  it.each([
    ['350', 350],
    ['', 240],
    ['wide', 240],
    ['9999', 480],
    ['12', 180],
  ])('a stored explorer width %j reads as %d', (stored, want) => {
    localStorage.setItem('veko:sidebarWidth', stored);
    expect(setup().s().sidebarWidth).toBe(want);
  });

  it('setters store and write at once', () => {
    const { s } = setup();
    s().setChatWidth(412.4);
    expect(s().chatWidth).toBe(412);
    expect(localStorage.getItem('veko:chatWidth')).toBe('412');
  });
});

describe('tabs', () => {
  it('a first start shows exactly the dashboard, active', () => {
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    expect(dock.tabs().map((t) => t.id)).toEqual(['dashboard']);
    expect(dock.active).toBe('dashboard');
  });

  it('does nothing before the docking area attaches', () => {
    const { s, recent, track } = setup();
    s().openAssetTab(aapl);
    s().openSettingsTab();
    expect(recent).not.toHaveBeenCalled();
    expect(track).not.toHaveBeenCalled();
  });

  it('keeps one tab per kind and per asset', () => {
    const { s, dock, track, recent } = setup();
    s().attachDockingArea(dock);
    const openers = [
      s().openDashboardTab,
      s().openSettingsTab,
      s().openStatusTab,
      s().openPortfolioTab,
      s().openBotPortfolioTab,
      s().openEarningsCalendarTab,
    ];
    for (const open of [...openers, ...openers]) open();
    s().openAssetTab(aapl);
    s().openSettingsTab();
    s().openAssetTab({ ...aapl, name: 'renamed' });
    s().openAssetTab({ symbol: 'AAPL', type: 'CRYPTO', name: 'AAPL' });
    expect(dock.tabs().map((t) => t.id)).toEqual([
      'dashboard', 'settings', 'status', 'portfolio', 'bot-portfolio', 'earnings-calendar', 'STOCK-AAPL', 'CRYPTO-AAPL',
    ]);
    expect(dock.active).toBe('CRYPTO-AAPL');
    const charts = track.mock.calls.filter(([name]) => name === 'view_chart').map(([, p]) => p);
    expect(charts).toEqual([
      { symbol: 'AAPL', asset_type: 'STOCK' },
      { symbol: 'AAPL', asset_type: 'CRYPTO' },
    ]);
    // Recently viewed moves to the front also when the tab already existed.
    expect(recent).toHaveBeenCalledTimes(3);
  });

  it('opens into the reference group, else the active group', () => {
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    s().openAssetTab(aapl);
    dock.split('STOCK-AAPL');
    const [left, right] = dock.groups;
    s().openStatusTab();
    s().openAssetTab({ symbol: 'MSFT', type: 'STOCK', name: 'Microsoft' }, left.id);
    expect(right.tabs.map((t) => t.id)).toEqual(['STOCK-AAPL', 'status']);
    expect(left.tabs.map((t) => t.id)).toEqual(['dashboard', 'STOCK-MSFT']);
  });

  it('emits screen_view once per change of the active tab', () => {
    const { s, dock, track } = setup();
    s().attachDockingArea(dock);
    s().openAssetTab(aapl);
    s().openAssetTab(aapl);
    s().openDashboardTab();
    const screens = track.mock.calls.filter(([n]) => n === 'screen_view').map(([, p]) => p.screen_name);
    expect(screens).toEqual(['dashboard', 'STOCK-AAPL', 'dashboard']);
  });

  it('ignores assets that are not assets', () => {
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    s().openAssetTab({ symbol: '', type: 'STOCK', name: '' });
    s().openAssetTab({ symbol: 'X', type: 'BOND' as never, name: 'X' });
    expect(dock.tabs().map((t) => t.id)).toEqual(['dashboard']);
  });

  it('numbered and cyclic activation follow panel order and wrap', () => {
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    s().openAssetTab(aapl);
    s().openStatusTab();
    s().activateTabAt(5);
    expect(dock.active).toBe('status');
    s().activateTabAt(2);
    expect(dock.active).toBe('STOCK-AAPL');
    s().activateTabAt(3);
    s().cycleTab(1);
    expect(dock.active).toBe('dashboard');
    s().cycleTab(-1);
    expect(dock.active).toBe('status');
    s().closeActiveTab();
    expect(dock.has('status')).toBe(false);
  });
});

describe('saving and restoring', () => {
  it('writes once per burst, in panel order, skipping unknown kinds', () => {
    const { s, dock } = setup();
    const setItem = vi.spyOn(Storage.prototype, 'setItem');
    s().attachDockingArea(dock);
    s().openAssetTab(aapl);
    dock.add({ id: 'scratch', component: 'x', tabComponent: 'x', title: 'Scratch', params: {} });
    s().openAssetTab({ symbol: 'BTC-USD', type: 'CRYPTO', name: 'Bitcoin' });
    dock.split('dashboard');
    expect(setItem.mock.calls.filter(([k]) => k === 'veko:openTabs')).toHaveLength(0);
    vi.advanceTimersByTime(TAB_SAVE_DELAY_MS);
    expect(setItem.mock.calls.filter(([k]) => k === 'veko:openTabs')).toHaveLength(1);
    expect(savedTabs()).toEqual([
      { id: 'STOCK-AAPL', component: 'asset', tabComponent: 'assetTab', title: 'AAPL', params: { asset: aapl } },
      { id: 'CRYPTO-BTC-USD', component: 'asset', tabComponent: 'assetTab', title: 'BTC-USD', params: { asset: { symbol: 'BTC-USD', type: 'CRYPTO', name: 'Bitcoin' } } },
      { id: 'dashboard', component: 'dashboard', tabComponent: 'dashboardTab', title: 'Dashboard', params: {} },
    ]);
    expect(localStorage.getItem('veko:activeTab')).toBe('CRYPTO-BTC-USD');
    setItem.mockRestore();
  });

  it('restores the readable entries in one group, in order, with the saved active tab', () => {
    localStorage.setItem(
      'veko:openTabs',
      JSON.stringify([
        { id: 'STOCK-MSFT', component: 'asset', tabComponent: 'assetTab', title: 'MSFT', params: { asset: { symbol: 'MSFT', type: 'STOCK', name: 'Microsoft' } } },
        'garbage',
        { id: 'scratch', component: 'x' },
        { id: 'CRYPTO-ETH-USD', component: 'oldAssetView', title: 'ETH', params: null },
        { id: 'STOCK-MSFT', component: 'asset' },
        { id: 42 },
        { id: 'settings', component: 'settings', tabComponent: 'settingsTab', title: 'Settings', params: {} },
      ]),
    );
    localStorage.setItem('veko:activeTab', 'CRYPTO-ETH-USD');
    const { s, dock, track } = setup();
    s().attachDockingArea(dock);
    expect(dock.groups).toHaveLength(1);
    expect(dock.tabs().map((t) => [t.id, t.component, t.params])).toEqual([
      ['STOCK-MSFT', 'asset', { asset: { symbol: 'MSFT', type: 'STOCK', name: 'Microsoft' } }],
      ['CRYPTO-ETH-USD', 'asset', { asset: { symbol: 'ETH-USD', type: 'CRYPTO', name: 'ETH-USD' } }],
      ['settings', 'settings', {}],
    ]);
    expect(dock.active).toBe('CRYPTO-ETH-USD');
    // Restoring is not a user's burst of changes: nothing is rewritten and one screen is reported.
    vi.advanceTimersByTime(TAB_SAVE_DELAY_MS * 2);
    expect(JSON.parse(localStorage.getItem('veko:openTabs')!)).toHaveLength(7);
    expect(track.mock.calls).toEqual([['screen_view', { screen_name: 'CRYPTO-ETH-USD' }]]);
  });

  it.each([
    ['not JSON', '{oops'],
    ['not an array', '{"id":"settings"}'],
    ['empty', '[]'],
    ['nothing readable', '[1, "x", {"id":"scratch"}]'],
  ])('falls back to the dashboard when the saved list is %s', (_name, raw) => {
    localStorage.setItem('veko:openTabs', raw);
    localStorage.setItem('veko:activeTab', 'settings');
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    expect(dock.tabs().map((t) => t.id)).toEqual(['dashboard']);
  });

  it('a tab that fails to open does not stop the others', () => {
    localStorage.setItem('veko:openTabs', JSON.stringify([{ id: 'status' }, { id: 'portfolio' }, { id: 'settings' }]));
    const { s, dock } = setup();
    const add = dock.add.bind(dock);
    dock.add = (tab, g) => {
      if (tab.id === 'portfolio') throw new Error('view failed');
      add(tab, g);
    };
    vi.spyOn(console, 'warn').mockImplementation(() => {});
    s().attachDockingArea(dock);
    expect(dock.tabs().map((t) => t.id)).toEqual(['status', 'settings']);
  });

  it('attaching again to an area that holds tabs takes it as it is', () => {
    localStorage.setItem('veko:openTabs', JSON.stringify([{ id: 'status' }]));
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    s().openPortfolioTab();
    s().detachDockingArea(dock);
    localStorage.setItem('veko:activeTab', 'status');
    s().attachDockingArea(dock);
    expect(dock.tabs().map((t) => t.id)).toEqual(['status', 'portfolio']);
    expect(dock.active).toBe('portfolio');
  });

  it('detaching writes the pending save and stops listening', () => {
    const { s, dock } = setup();
    s().attachDockingArea(dock);
    s().openAssetTab(aapl);
    s().detachDockingArea(dock);
    expect(savedTabs()?.map((t) => t.id)).toEqual(['dashboard', 'STOCK-AAPL']);
    dock.remove('STOCK-AAPL');
    vi.advanceTimersByTime(TAB_SAVE_DELAY_MS);
    expect(savedTabs()?.map((t) => t.id)).toEqual(['dashboard', 'STOCK-AAPL']);
    expect(s().docking).toBeNull();
  });
});
