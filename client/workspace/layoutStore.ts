// The window's layout: the three side columns and the only way to open, activate and close
// the docking area's tabs. Free of view code; the docking area attaches through DockingHandle.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { track as trackEvent, type TrackParams } from '../core/analytics/track';
import {
  ACTIVE_TAB_KEY,
  ACTIVITY_RAIL_WIDTH_KEY,
  CHAT_WIDTH_KEY,
  OPEN_TABS_KEY,
  SIDEBAR_WIDTH_KEY,
} from '../core/persist/keys';
import { storageGet, storageSet, storageSetJson } from '../core/persist/localStore';
import { flags } from '../core/platform';
import { assetTabRecord, toTabAsset, type TabAsset, type TabRecord } from '../shared/tabs/tabKinds';
import { fixedTabRecord, isKnownTabId, parseTabRecord, type FixedTabKind } from './tabs/catalog';

export type Region = 'sidebar' | 'chat' | 'activityRail';
export interface Bounds {
  min: number;
  max: number;
}

export const WIDTH_BOUNDS: Record<'normal' | 'touch', Record<Region, Bounds>> = {
  normal: { sidebar: { min: 180, max: 480 }, chat: { min: 280, max: 600 }, activityRail: { min: 200, max: 420 } },
  touch: { sidebar: { min: 160, max: 300 }, chat: { min: 220, max: 400 }, activityRail: { min: 160, max: 320 } },
};
export const DEFAULT_WIDTHS: Record<'normal' | 'touch', Record<Region, number>> = {
  normal: { sidebar: 240, chat: 300, activityRail: 260 },
  touch: { sidebar: 200, chat: 260, activityRail: 200 },
};
const WIDTH_KEYS: Record<Region, string> = {
  sidebar: SIDEBAR_WIDTH_KEY,
  chat: CHAT_WIDTH_KEY,
  activityRail: ACTIVITY_RAIL_WIDTH_KEY,
};
/** Below `all` every side column collapses; below `chat` only the chat does. */
export const COLLAPSE_BELOW = { normal: { all: 900, chat: 1200 }, touch: { all: 1200, chat: 1400 } };
export const TAB_SAVE_DELAY_MS = 300;
export const MAX_EDGE_GROUPS = { normal: 4, touch: 2 };

/** What the store needs of the docking area; the adapter implements it on the component. */
export interface DockingHandle {
  /** Open tabs in panel order: group by group, tab order within each group. */
  tabs(): TabRecord[];
  activeTabId(): string | null;
  activeGroupId(): string | null;
  has(id: string): boolean;
  activate(id: string): void;
  /** Adds and activates a tab, inside `groupId` when given, else where the area chooses. */
  add(tab: TabRecord, groupId?: string): void;
  remove(id: string): void;
  /** Merges into a tab's parameters (for example the asset section to return to). */
  setParams?(id: string, patch: Record<string, unknown>): void;
  /** Panel added, removed, moved or activated. Returns the unsubscriber. */
  onChange(listener: (kind: 'added' | 'removed' | 'moved' | 'active') => void): () => void;
}

export interface LayoutState {
  sidebarCollapsed: boolean;
  chatCollapsed: boolean;
  activityRailCollapsed: boolean;
  sidebarWidth: number;
  chatWidth: number;
  activityRailWidth: number;
  sidebarManuallyOpened: boolean;
  chatManuallyOpened: boolean;
  activityRailManuallyOpened: boolean;
  docking: DockingHandle | null;

  attachDockingArea(handle: DockingHandle): void;
  /** Lets go of a handle whose area unmounts (saving what is pending); other handles are left alone. */
  detachDockingArea(handle: DockingHandle): void;
  /** Writes a pending tab save now (the window is going away). */
  flushTabSave(): void;
  openAssetTab(asset: TabAsset, referenceGroupId?: string): void;
  /** Merges into an open tab's parameters and saves the tabs. */
  setTabParams(id: string, patch: Record<string, unknown>): void;
  openDashboardTab(): void;
  openSettingsTab(): void;
  openStatusTab(): void;
  openPortfolioTab(): void;
  openBotPortfolioTab(): void;
  openEarningsCalendarTab(): void;
  closeActiveTab(): void;
  /** Activates the n-th tab (1-based) in panel order, if there is one. */
  activateTabAt(n: number): void;
  /** Activates the next (+1) or previous (-1) tab in panel order, wrapping. */
  cycleTab(step: 1 | -1): void;
  toggleSidebar(): void;
  toggleChat(): void;
  toggleActivityRail(): void;
  setSidebarWidth(px: number): void;
  setChatWidth(px: number): void;
  setActivityRailWidth(px: number): void;
  autoCollapse(innerWidth: number): void;
  /** First sign-in of the run: show the rail unless the user already opened it. */
  expandActivityRailForSignIn(): void;
}

export type LayoutStoreApi = StoreApi<LayoutState>;

export interface LayoutStoreOptions {
  touch?: boolean;
  /** Records an opened asset in the recently-viewed list. */
  recordRecentlyViewed?: (asset: TabAsset) => void;
  track?: (name: string, params: TrackParams) => void;
}

function readWidth(region: Region, mode: 'normal' | 'touch'): number {
  const raw = storageGet(WIDTH_KEYS[region]);
  const fallback = DEFAULT_WIDTHS[mode][region];
  if (raw === null || raw.trim() === '') return fallback;
  const n = Number(raw);
  if (!Number.isFinite(n)) return fallback;
  const { min, max } = WIDTH_BOUNDS[mode][region];
  return Math.min(max, Math.max(min, n));
}

function readSavedTabs(): unknown[] {
  const raw = storageGet(OPEN_TABS_KEY);
  if (raw === null) return [];
  try {
    const v: unknown = JSON.parse(raw);
    return Array.isArray(v) ? v : [];
  } catch {
    return [];
  }
}

export function createLayoutStore(options: LayoutStoreOptions = {}): LayoutStoreApi {
  const mode = options.touch ? 'touch' : 'normal';
  const track = options.track ?? trackEvent;
  const recordRecentlyViewed = options.recordRecentlyViewed ?? (() => {});

  let restoring = false;
  let saveTimer: ReturnType<typeof setTimeout> | null = null;
  let unsubscribe: (() => void) | null = null;
  let lastActive: string | null = null;

  return createStore<LayoutState>()((set, get) => {
    function save(): void {
      saveTimer = null;
      const handle = get().docking;
      if (!handle) return;
      const tabs = handle.tabs().filter((t) => isKnownTabId(t.id));
      storageSetJson(
        OPEN_TABS_KEY,
        tabs.map((t) => ({ id: t.id, component: t.component, tabComponent: t.tabComponent, title: t.title || t.id, params: t.params ?? {} })),
      );
      storageSet(ACTIVE_TAB_KEY, handle.activeTabId() ?? '');
    }

    function scheduleSave(): void {
      if (saveTimer !== null) clearTimeout(saveTimer);
      saveTimer = setTimeout(save, TAB_SAVE_DELAY_MS);
    }

    function noteActive(handle: DockingHandle): void {
      const id = handle.activeTabId();
      if (id === lastActive) return;
      lastActive = id;
      if (id !== null) track('screen_view', { screen_name: id });
    }

    function onDockingChange(kind: 'added' | 'removed' | 'moved' | 'active'): void {
      if (restoring) return;
      const handle = get().docking;
      if (!handle) return;
      if (kind === 'active' || kind === 'removed') noteActive(handle);
      scheduleSave();
    }

    function safeAdd(handle: DockingHandle, tab: TabRecord, groupId?: string): boolean {
      try {
        handle.add(tab, groupId);
        return true;
      } catch (e) {
        console.warn('[Veko:layout] could not open tab', tab.id, e);
        return false;
      }
    }

    /** Restores the saved tabs into one group, in saved order; returns how many came back. */
    function restore(handle: DockingHandle): number {
      const saved = readSavedTabs();
      if (saved.length === 0) return 0;
      let restored = 0;
      restoring = true;
      try {
        for (const entry of saved) {
          const tab = parseTabRecord(entry);
          if (!tab || handle.has(tab.id)) continue;
          if (safeAdd(handle, tab)) restored += 1;
        }
        const active = storageGet(ACTIVE_TAB_KEY);
        if (active && handle.has(active)) handle.activate(active);
      } catch (e) {
        console.warn('[Veko:layout] restoring the saved tabs failed', e);
      } finally {
        restoring = false;
      }
      return restored;
    }

    function openOrActivate(tab: TabRecord, referenceGroupId?: string, onCreate?: () => void): void {
      const handle = get().docking;
      if (!handle) return;
      if (handle.has(tab.id)) {
        handle.activate(tab.id);
        return;
      }
      onCreate?.();
      safeAdd(handle, tab, referenceGroupId ?? handle.activeGroupId() ?? undefined);
    }

    const openFixed = (kind: FixedTabKind) => () => openOrActivate(fixedTabRecord(kind));

    function toggle(region: Region): void {
      const s = get();
      const wasCollapsed = s[`${region}Collapsed`];
      set({ [`${region}Collapsed`]: !wasCollapsed, [`${region}ManuallyOpened`]: wasCollapsed } as Partial<LayoutState>);
    }

    function setWidth(region: Region, px: number): void {
      if (!Number.isFinite(px)) return;
      const width = Math.round(px);
      set({ [`${region}Width`]: width } as Partial<LayoutState>);
      storageSet(WIDTH_KEYS[region], String(width));
    }

    function step(n: number): void {
      const handle = get().docking;
      if (!handle) return;
      const ids = handle.tabs().map((t) => t.id);
      if (ids.length === 0) return;
      const at = ids.indexOf(handle.activeTabId() ?? '');
      const next = at < 0 ? (n > 0 ? 0 : ids.length - 1) : (at + n + ids.length) % ids.length;
      handle.activate(ids[next]);
    }

    return {
      sidebarCollapsed: false,
      chatCollapsed: false,
      activityRailCollapsed: true,
      sidebarWidth: readWidth('sidebar', mode),
      chatWidth: readWidth('chat', mode),
      activityRailWidth: readWidth('activityRail', mode),
      sidebarManuallyOpened: false,
      chatManuallyOpened: false,
      activityRailManuallyOpened: false,
      docking: null,

      attachDockingArea(handle) {
        if (get().docking === handle) return;
        unsubscribe?.();
        set({ docking: handle });
        unsubscribe = handle.onChange(onDockingChange);
        // An area that already holds tabs (attached again after a remount) is taken as it is.
        if (handle.tabs().length === 0 && restore(handle) === 0) openFixed('dashboard')();
        noteActive(handle);
      },

      detachDockingArea(handle) {
        if (get().docking !== handle) return;
        unsubscribe?.();
        unsubscribe = null;
        get().flushTabSave();
        lastActive = null;
        set({ docking: null });
      },

      flushTabSave() {
        if (saveTimer === null) return;
        clearTimeout(saveTimer);
        save();
      },

      openAssetTab(input, referenceGroupId) {
        const handle = get().docking;
        const asset = toTabAsset(input);
        if (!handle || !asset) return;
        recordRecentlyViewed(asset);
        openOrActivate(assetTabRecord(asset), referenceGroupId, () =>
          track('view_chart', { symbol: asset.symbol, asset_type: asset.type }),
        );
      },
      setTabParams(id, patch) {
        const handle = get().docking;
        if (!handle?.setParams || !handle.has(id)) return;
        handle.setParams(id, patch);
        scheduleSave();
      },
      openDashboardTab: openFixed('dashboard'),
      openSettingsTab: openFixed('settings'),
      openStatusTab: openFixed('status'),
      openPortfolioTab: openFixed('portfolio'),
      openBotPortfolioTab: openFixed('botPortfolio'),
      openEarningsCalendarTab: openFixed('earningsCalendar'),

      closeActiveTab() {
        const handle = get().docking;
        const id = handle?.activeTabId();
        if (handle && id) handle.remove(id);
      },

      activateTabAt(n) {
        const handle = get().docking;
        const tab = handle?.tabs()[n - 1];
        if (handle && tab && n >= 1) handle.activate(tab.id);
      },

      cycleTab: step,

      toggleSidebar: () => toggle('sidebar'),
      toggleChat: () => toggle('chat'),
      toggleActivityRail: () => toggle('activityRail'),
      setSidebarWidth: (px) => setWidth('sidebar', px),
      setChatWidth: (px) => setWidth('chat', px),
      setActivityRailWidth: (px) => setWidth('activityRail', px),

      autoCollapse(innerWidth) {
        const s = get();
        const below = COLLAPSE_BELOW[mode];
        const regions: Region[] = innerWidth < below.all ? ['sidebar', 'chat', 'activityRail'] : innerWidth < below.chat ? ['chat'] : [];
        const patch: Partial<LayoutState> = {};
        for (const r of regions) {
          if (!s[`${r}Collapsed`] && !s[`${r}ManuallyOpened`]) Object.assign(patch, { [`${r}Collapsed`]: true });
        }
        if (Object.keys(patch).length > 0) set(patch);
      },

      expandActivityRailForSignIn() {
        if (!get().activityRailManuallyOpened && get().activityRailCollapsed) set({ activityRailCollapsed: false });
      },
    };
  });
}

export function widthBounds(region: Region, touch: boolean = flags.isTouch): Bounds {
  return WIDTH_BOUNDS[touch ? 'touch' : 'normal'][region];
}

/** How many groups may exist before a drop at the outer edge (a new group) is refused. */
export function edgeGroupCap(touch: boolean = flags.isTouch): number {
  return MAX_EDGE_GROUPS[touch ? 'touch' : 'normal'];
}

// The watchlist store keeps the recently viewed assets; it installs itself here when it loads.
let recentlyViewedRecorder: ((asset: TabAsset) => void) | null = null;
export function setRecentlyViewedRecorder(record: ((asset: TabAsset) => void) | null): void {
  recentlyViewedRecorder = record;
}

export const LayoutStore: LayoutStoreApi = createLayoutStore({
  touch: flags.isTouch,
  recordRecentlyViewed: (asset) => recentlyViewedRecorder?.(asset),
});
