import { createStore } from 'zustand/vanilla';
import { describe, expect, it, vi } from 'vitest';
import {
  ACTIVE_TAB_KEY,
  DASHBOARD_LAYOUT_KEY,
  LAST_APP_OPEN_DAY_KEY,
  LAST_APP_OPEN_TS_KEY,
  OPEN_TABS_KEY,
  TODAY_AUTOLOAD_DISABLED_KEY,
  WORKSPACES_ACTIVE_KEY,
  WORKSPACES_KEY,
} from '../../core/persist/keys';
import type { AssetRef } from '../../shared/asset/assetRef';
import type { DockingHandle } from '../layoutStore';
import type { TabRecord } from '../../shared/tabs/tabKinds';
import { fixedTabRecord } from '../tabs/catalog';
import { createDesk, matchWorkspace, type DeskAssets } from './desk';
import { expandTemplateLayout, findTemplate } from './templates';
import { createWorkspaceStore, sizeToastText, type Workspace } from './workspaceStore';

class MemoryStorage {
  map = new Map<string, string>();
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
  json(k: string) {
    const v = this.map.get(k);
    return v === undefined ? undefined : JSON.parse(v);
  }
}

const T0 = Date.UTC(2026, 11, 15, 9, 30);

function setup(storage = new MemoryStorage(), clock = { now: T0 }, language = 'en-US') {
  const toast = vi.fn();
  const store = createWorkspaceStore({ storage, now: () => clock.now, toast, systemLanguage: () => language });
  return { storage, store, toast, clock };
}

/** A snapshot whose JSON text is exactly `bytes` long in UTF-8, mostly two-byte characters. */
function snapshotOfBytes(bytes: number) {
  const room = bytes - JSON.stringify({ watchlistSymbols: [''] }).length;
  const text = 'é'.repeat(Math.floor(room / 2)) + 'x'.repeat(room % 2);
  const snapshot = { watchlistSymbols: [text] };
  expect(new TextEncoder().encode(JSON.stringify(snapshot)).length).toBe(bytes);
  return snapshot;
}

describe('workspace store', () => {
  it('seeds the two desks on a first start, keeps an emptied list empty after a restart', () => {
    const { storage, store } = setup();
    const seeded = store.getState().workspaces;
    expect(seeded.map((w) => [w.name, w.icon, w.snapshot.templateId, w.createdAt, w.updatedAt])).toEqual([
      ['Macro desk', 'Globe', 'macro', T0, T0],
      ['Crypto trader', 'Bitcoin', 'crypto', T0 + 1, T0 + 1],
    ]);
    expect(seeded.map((w) => w.id)).toEqual([`ws-${T0}-1`, `ws-${T0 + 1}-2`]);
    expect(seeded[0].snapshot).toEqual({ watchlistSymbols: [], dashboardLayout: expandTemplateLayout(findTemplate('macro')!), templateId: 'macro' });
    expect(store.getState().activeWorkspaceId).toBeNull();
    expect(storage.json(WORKSPACES_KEY)).toEqual(seeded);

    for (const w of seeded) store.getState().deleteWorkspace(w.id);
    expect(setup(storage).store.getState().workspaces).toEqual([]);
  });

  it('loads only well-formed records, and an active id only when it survived', () => {
    const good: Workspace = { id: 'ws-1-1', name: 'Mine', createdAt: 1, updatedAt: 2, snapshot: {} };
    const cases: Array<[string, string | null, string | null, string[], string | null]> = [
      // stored list, stored active id → ids kept, active
      ['not json', 'ws-1-1', null, [], null],
      ['{"id":"ws-1-1"}', null, null, [], null],
      [JSON.stringify([good, { ...good, id: 'x', snapshot: null }, { ...good, id: 'y', createdAt: '1' }, null]), 'x', null, ['ws-1-1'], null],
      [JSON.stringify([good]), 'ws-1-1', null, ['ws-1-1'], 'ws-1-1'],
    ];
    for (const [list, active, , ids, expectedActive] of cases) {
      const storage = new MemoryStorage();
      storage.setItem(WORKSPACES_KEY, list!);
      if (active) storage.setItem(WORKSPACES_ACTIVE_KEY, active);
      const { store } = setup(storage);
      expect(store.getState().workspaces.map((w) => w.id), list!).toEqual(ids);
      expect(store.getState().activeWorkspaceId, list!).toBe(expectedActive);
    }
  });

  it('accepts a snapshot of 262144 UTF-8 bytes and refuses 262145 with the size toast', () => {
    const { store, toast } = setup();
    const before = store.getState().workspaces;
    expect(store.getState().createWorkspace('Big', { snapshot: snapshotOfBytes(262145) })).toBe('');
    expect(store.getState().workspaces).toBe(before);
    expect(toast).toHaveBeenCalledWith('error', 'Cannot save workspace: snapshot exceeds 256 KiB cap.');

    const id = store.getState().createWorkspace('Big', { snapshot: snapshotOfBytes(262144) });
    expect(id).toMatch(/^ws-\d+-3$/);

    // A merge that tips it over leaves the record as it was.
    toast.mockClear();
    const kept = store.getState().workspaces.find((w) => w.id === id);
    expect(store.getState().updateSnapshot(id, { templateId: 'x' })).toBe(false);
    expect(store.getState().workspaces.find((w) => w.id === id)).toBe(kept);
    expect(toast).toHaveBeenCalledTimes(1);
    const cyclic: Record<string, unknown> = {};
    cyclic.self = cyclic;
    expect(store.getState().updateSnapshot(id, { dashboardLayout: cyclic as never })).toBe(false);
    expect(sizeToastText('es-ES')).toBe('No se puede guardar el espacio: supera el límite de 256 KiB.');
  });

  it('creates, renames, switches and deletes by the rules', () => {
    const { storage, store, clock } = setup();
    const s = () => store.getState();
    const id = s().createWorkspace('  Night shift  ', { icon: 'Zap', activate: true });
    expect(s().getActive()).toMatchObject({ id, name: 'Night shift', icon: 'Zap', snapshot: {} });
    expect(storage.getItem(WORKSPACES_ACTIVE_KEY)).toBe(id);
    expect(s().getActive()!.name).toBe('Night shift');
    const untitled = s().createWorkspace('   ');
    expect(s().workspaces.find((w) => w.id === untitled)!.name).toBe('Untitled workspace');

    clock.now += 5;
    s().rename(id, '   ');
    expect(s().getActive()!.name).toBe('Night shift');
    s().rename(id, ' Late ');
    expect(s().getActive()).toMatchObject({ name: 'Late', updatedAt: T0 + 5 });

    s().switchTo('ws-unknown');
    expect(s().activeWorkspaceId).toBe(id);
    s().deleteWorkspace('ws-unknown');
    s().deleteWorkspace(id);
    expect(s().activeWorkspaceId).toBeNull();
    expect(storage.getItem(WORKSPACES_ACTIVE_KEY)).toBeNull();
    expect(storage.json(WORKSPACES_KEY).map((w: Workspace) => w.id)).toEqual(s().workspaces.map((w) => w.id));
  });
});

describe('template layouts', () => {
  it('keeps lg, puts md two per row with full rows for wide widgets, stacks sm without minW', () => {
    const set = expandTemplateLayout(findTemplate('macro')!);
    expect(set.lg).toEqual(findTemplate('macro')!.layout);
    expect(set.md!.map(({ i, x, y, w, h }) => [i, x, y, w, h])).toEqual([
      ['macro-dashboard', 0, 0, 10, 6],
      ['global-markets', 0, 6, 10, 5],
      ['treasury-yields', 0, 11, 5, 5],
      ['commodities-forex', 5, 11, 5, 5],
      ['energy-panel', 0, 16, 5, 5],
      ['economic-events', 5, 16, 5, 6],
      ['fomc-countdown', 0, 22, 5, 6],
      ['news', 5, 22, 5, 6],
    ]);
    expect(set.sm!.map((it) => [it.y, it.w, 'minW' in it])).toEqual(set.lg!.map((_, k) => [set.sm![k].y, 6, false]));
    expect(set.sm![1].y).toBe(6);
  });
});

describe('workspace names', () => {
  const list = ['Macro desk', 'Crypto trader', 'My desk', 'mac'].map(
    (name, k): Workspace => ({ id: `w${k}`, name, createdAt: k, updatedAt: k, snapshot: {} }),
  );
  it.each([
    ['mac', 'w3'], // equal beats an earlier prefix
    ['MACRO', 'w0'], // prefix, case-blind
    ['desk', 'w0'], // first that contains it
    ['  trader ', 'w1'],
    ['y d', 'w2'],
    ['   ', undefined],
    ['bond', undefined],
  ])('%j picks %s', (name, id) => {
    expect(matchWorkspace(list, name)?.id).toBe(id);
  });
});

// ---- desk operations ----

function fakeDocking(initial: TabRecord[] = [], refuse: string[] = []): DockingHandle & { list: TabRecord[]; active: string | null } {
  const h = {
    list: [...initial],
    active: initial[0]?.id ?? null,
    tabs: () => [...h.list],
    activeTabId: () => h.active,
    activeGroupId: () => null,
    has: (id: string) => h.list.some((t) => t.id === id),
    activate: (id: string) => void (h.active = id),
    add: (t: TabRecord) => {
      if (refuse.includes(t.id)) throw new Error('cannot');
      h.list.push(t);
      h.active = t.id;
    },
    remove: (id: string) => {
      h.list = h.list.filter((t) => t.id !== id);
      if (h.active === id) h.active = h.list[0]?.id ?? null;
    },
    onChange: () => () => {},
  };
  return h;
}

const ref = (symbol: string): AssetRef => ({ symbol, name: symbol, type: 'STOCK' });
const assetTab = (symbol: string): TabRecord => ({
  id: `STOCK-${symbol}`,
  component: 'asset',
  tabComponent: 'assetTab',
  title: symbol,
  params: { asset: { symbol, type: 'STOCK', name: symbol } },
});

function deskSetup(
  opts: { watchlist?: string[]; docking?: DockingHandle | null; storage?: MemoryStorage; now?: number; onStorageFull?: (key: string) => void } = {},
) {
  const { storage, store } = setup(opts.storage, { now: opts.now ?? T0 });
  const groups = [
    { id: 'g1', name: 'Main', symbols: (opts.watchlist ?? []).map(ref), itemIdMap: {} },
    { id: 'g2', name: 'Crypto', symbols: [ref('BTC-USD')], itemIdMap: {} },
  ];
  const assets = createStore<DeskAssets>()((set, get) => ({
    watchlists: groups,
    watchlistId: 'g1',
    watchlist: groups[0].symbols,
    setActiveWatchlist: vi.fn((id: string) => {
      const g = get().watchlists.find((x) => x.id === id)!;
      set({ watchlistId: id, watchlist: g.symbols });
    }),
    setSymbols: vi.fn((symbols: string[]) => set({ watchlist: symbols.map(ref) })),
    addSymbols: vi.fn((symbols: string[]) => {
      set({ watchlist: [...get().watchlist, ...symbols.map(ref)] });
      return symbols.length;
    }),
  }));
  const layout = { docking: opts.docking === undefined ? fakeDocking([fixedTabRecord('dashboard')]) : opts.docking };
  const emit = vi.fn();
  const desk = createDesk({
    workspaces: store,
    layout: { getState: () => layout },
    assets,
    pinIds: () => ['pin-1'],
    storage,
    onStorageFull: opts.onStorageFull,
    emit,
    now: () => opts.now ?? T0,
  });
  return { storage, store, assets, desk, emit, layout };
}

describe('desk', () => {
  it('reports a write refused by a full storage and still decides', () => {
    const storage = new MemoryStorage();
    const onStorageFull = vi.fn();
    const { desk } = deskSetup({ storage, onStorageFull });
    storage.setItem = () => {
      throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    };
    expect(desk.runDailySwitch()).toBe('no-workspace');
    expect(onStorageFull).toHaveBeenCalledWith(LAST_APP_OPEN_DAY_KEY);
  });

  it('captures the shown layout, pins, active watchlist and tabs, and puts them back', () => {
    const docking = fakeDocking([fixedTabRecord('dashboard'), assetTab('AAPL')]);
    docking.activate('STOCK-AAPL');
    const { storage, store, desk, assets } = deskSetup({ watchlist: ['AAPL', 'MSFT'], docking });
    storage.setItem(DASHBOARD_LAYOUT_KEY, JSON.stringify({ lg: [{ i: 'news', x: 0, y: 0, w: 4, h: 6 }] }));
    const snap = desk.captureSnapshot();
    expect(snap).toEqual({
      dashboardLayout: { lg: [{ i: 'news', x: 0, y: 0, w: 4, h: 6 }] },
      pinnedWidgetIds: ['pin-1'],
      watchlistSymbols: ['AAPL', 'MSFT'],
      activeTabs: [fixedTabRecord('dashboard'), assetTab('AAPL')],
      activeTabId: 'STOCK-AAPL',
      preferredWatchlistId: 'g1',
    });
    const id = store.getState().createWorkspace('Saved', { snapshot: { ...snap, preferredWatchlistId: 'g2', activeTabId: 'dashboard' } });

    // Elsewhere: another layout, another tab.
    storage.removeItem(DASHBOARD_LAYOUT_KEY);
    docking.remove('STOCK-AAPL');
    docking.add(assetTab('TSLA'));
    desk.applyWorkspace(id);
    expect(store.getState().activeWorkspaceId).toBe(id);
    expect(storage.json(DASHBOARD_LAYOUT_KEY)).toEqual(snap.dashboardLayout);
    expect(assets.getState().setActiveWatchlist).toHaveBeenCalledWith('g2');
    expect(assets.getState().setSymbols).toHaveBeenCalledWith(['AAPL', 'MSFT']);
    expect(docking.list.map((t) => t.id)).toEqual(['dashboard', 'STOCK-AAPL']);
    expect(docking.active).toBe('dashboard');

    // With a workspace active, its own layout is what the dashboard shows.
    storage.setItem(DASHBOARD_LAYOUT_KEY, '{"lg":[]}');
    expect(desk.captureSnapshot().dashboardLayout).toEqual(snap.dashboardLayout);
  });

  it('an empty tab list leaves only the dashboard; a tab that cannot open is skipped; no area writes the saved tabs', () => {
    const docking = fakeDocking([assetTab('AAPL'), assetTab('MSFT')], ['STOCK-BAD']);
    const { store, desk } = deskSetup({ docking });
    const empty = store.getState().createWorkspace('Empty', { snapshot: { activeTabs: [] } });
    desk.applyWorkspace(empty);
    expect(docking.list.map((t) => t.id)).toEqual(['dashboard']);

    const some = store.getState().createWorkspace('Some', { snapshot: { activeTabs: [assetTab('BAD'), assetTab('NVDA')], activeTabId: 'STOCK-BAD' } });
    desk.applyWorkspace(some);
    expect(docking.list.map((t) => t.id)).toEqual(['STOCK-NVDA']);

    const noArea = deskSetup({ docking: null });
    const id = noArea.store.getState().createWorkspace('X', { snapshot: { activeTabs: [], activeTabId: 'STOCK-AAPL' } });
    noArea.desk.applyWorkspace(id);
    expect(noArea.storage.json(OPEN_TABS_KEY)).toEqual([fixedTabRecord('dashboard')]);
    expect(noArea.storage.getItem(ACTIVE_TAB_KEY)).toBe('');
  });

  it('a workspace without layout removes the stored one; an empty symbol list leaves the watchlist', () => {
    const { storage, store, desk, assets } = deskSetup({ watchlist: ['AAPL'] });
    storage.setItem(DASHBOARD_LAYOUT_KEY, '{"lg":[]}');
    const id = store.getState().createWorkspace('Bare', { snapshot: { watchlistSymbols: [] } });
    desk.applyWorkspace(id);
    expect(storage.getItem(DASHBOARD_LAYOUT_KEY)).toBeNull();
    expect(assets.getState().setSymbols).not.toHaveBeenCalled();
  });

  it('"Save as new workspace" for macro updates the seeded "Macro desk" and activates it', () => {
    const { store, desk } = deskSetup({ watchlist: ['AAPL'] });
    const macro = store.getState().workspaces[0];
    store.getState().updateSnapshot(macro.id, { dashboardLayout: { lg: [] } });
    const before = store.getState().layoutReplacements;
    const result = desk.applyDashboardTemplate('macro', { createWorkspace: true, seedWatchlistIfEmpty: true });
    expect(result).toEqual({ templateId: 'macro', workspaceId: macro.id, watchlistSeeded: false });
    expect(store.getState().workspaces).toHaveLength(2);
    expect(store.getState().getActive()!.snapshot.dashboardLayout).toEqual(expandTemplateLayout(findTemplate('macro')!));
    expect(store.getState().layoutReplacements).toBe(before + 1);

    // No desk made from the template yet: a new one, named after it, active.
    store.getState().deleteWorkspace(store.getState().workspaces[1].id);
    const made = desk.applyDashboardTemplate('crypto', { createWorkspace: true })!;
    expect(store.getState().getActive()).toMatchObject({ id: made.workspaceId, name: 'Crypto Trader', icon: 'Bitcoin', snapshot: { templateId: 'crypto' } });
    expect(desk.applyDashboardTemplate('bonds')).toBeUndefined();
  });

  it('with no workspace active, stores and announces the layout; seeds only an empty watchlist, through the synced add', () => {
    const full = deskSetup({ watchlist: ['AAPL'] });
    const result = full.desk.applyDashboardTemplate('crypto', { seedWatchlistIfEmpty: true });
    const layouts = expandTemplateLayout(findTemplate('crypto')!);
    expect(result).toEqual({ templateId: 'crypto', workspaceId: null, watchlistSeeded: false });
    expect(full.storage.json(DASHBOARD_LAYOUT_KEY)).toEqual(layouts);
    expect(full.emit).toHaveBeenCalledWith('veko:apply-template-layout', { layouts });
    expect(full.assets.getState().addSymbols).not.toHaveBeenCalled();
    expect(full.assets.getState().setSymbols).not.toHaveBeenCalled();

    const empty = deskSetup();
    const ws = empty.store.getState().workspaces[1].id;
    empty.store.getState().switchTo(ws);
    expect(empty.desk.applyDashboardTemplate('crypto', { seedWatchlistIfEmpty: true })).toEqual({ templateId: 'crypto', workspaceId: ws, watchlistSeeded: true });
    expect(empty.assets.getState().addSymbols).toHaveBeenCalledWith(['BTC-USD', 'ETH-USD', 'SOL-USD', 'AVAX-USD', 'LINK-USD']);
    expect(empty.storage.getItem(DASHBOARD_LAYOUT_KEY)).toBeNull();
    expect(empty.emit).not.toHaveBeenCalled();
  });

  it('saves the desk into the active workspace and says so', () => {
    const { store, desk, emit } = deskSetup({ watchlist: ['SPY'] });
    expect(desk.saveCurrentToActive()).toBeNull();
    const id = store.getState().workspaces[0].id;
    desk.applyWorkspace(id);
    const saved = desk.saveCurrentToActive()!;
    expect(saved.snapshot.watchlistSymbols).toEqual(['SPY']);
    expect(saved.snapshot.templateId).toBe('macro');
    expect(emit).toHaveBeenCalledWith('veko:workspace-saved', { id });
    desk.detachWorkspace();
    expect(store.getState().activeWorkspaceId).toBeNull();
  });

  it('switches to "Hoy" on the first start of a UTC day only', () => {
    const storage = new MemoryStorage();
    const first = deskSetup({ storage });
    const hoy = first.store.getState().createWorkspace('Hoy', { snapshot: { activeTabs: [] } });
    expect(first.desk.runDailySwitch()).toBe('switch');
    expect(first.store.getState().activeWorkspaceId).toBe(hoy);
    expect(storage.getItem(LAST_APP_OPEN_DAY_KEY)).toBe('2026-12-15');
    expect(storage.getItem(LAST_APP_OPEN_TS_KEY)).toBe(new Date(T0).toISOString());

    // The user moves on; a second start that day leaves their choice.
    first.store.getState().switchTo(first.store.getState().workspaces[0].id);
    const later = T0 + 3600_000;
    const second = deskSetup({ storage, now: later });
    expect(second.desk.runDailySwitch()).toBe('same-day');
    expect(second.store.getState().activeWorkspaceId).toBe(first.store.getState().workspaces[0].id);
    expect(storage.getItem(LAST_APP_OPEN_TS_KEY)).toBe(new Date(later).toISOString());

    // Next day: already active is a skip; the opt-out wins over a match.
    const nextDay = T0 + 86400_000;
    second.store.getState().switchTo(hoy);
    expect(deskSetup({ storage, now: nextDay }).desk.runDailySwitch()).toBe('already-active');
    storage.setItem(TODAY_AUTOLOAD_DISABLED_KEY, '1');
    expect(deskSetup({ storage, now: nextDay + 86400_000 }).desk.runDailySwitch()).toBe('opted-out');
    expect(storage.getItem(LAST_APP_OPEN_DAY_KEY)).toBe('2026-12-17');
  });
});
