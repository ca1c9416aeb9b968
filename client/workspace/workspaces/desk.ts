// Moving desks in and out of workspaces: capture the current desk, put a saved one on it,
// apply a template, pick a workspace by name, and the once-a-day switch to "Today".
import type { StoreApi } from 'zustand/vanilla';
import type { AppEventMap } from '../../core/events/appEvents';
import {
  ACTIVE_TAB_KEY,
  DASHBOARD_LAYOUT_KEY,
  LAST_APP_OPEN_DAY_KEY,
  LAST_APP_OPEN_TS_KEY,
  OPEN_TABS_KEY,
  TODAY_AUTOLOAD_DISABLED_KEY,
} from '../../core/persist/keys';
import type { AssetState } from '../../watchlists';
import type { LayoutSet } from '../dashboard/grid/layoutTypes';
import type { LayoutState } from '../layoutStore';
import { createSafeStorage, type KeyValue } from '../../shared/storage/safeStorage';
import type { TabRecord } from '../../shared/tabs/tabKinds';
import { fixedTabRecord, isKnownTabId, parseTabRecord } from '../tabs/catalog';
import { expandTemplateLayout, findTemplate } from './templates';
import type { Workspace, WorkspaceSnapshot, WorkspaceStoreApi } from './workspaceStore';


/** What the desk reads and changes of the watchlists. */
export type DeskAssets = Pick<AssetState, 'watchlist' | 'watchlistId' | 'watchlists' | 'setActiveWatchlist' | 'setSymbols' | 'addSymbols'>;

export interface DeskDeps {
  workspaces: WorkspaceStoreApi;
  layout: Pick<StoreApi<Pick<LayoutState, 'docking'>>, 'getState'>;
  assets: Pick<StoreApi<DeskAssets>, 'getState'>;
  pinIds: () => string[];
  storage: KeyValue | null;
  /** A write was refused for lack of room. */
  onStorageFull?: (key: string) => void;
  emit: <K extends 'veko:workspace-saved' | 'veko:apply-template-layout'>(name: K, payload: AppEventMap[K]) => void;
  now: () => number;
}

export interface TemplateResult {
  templateId: string;
  workspaceId: string | null;
  watchlistSeeded: boolean;
}

export interface ApplyTemplateOptions {
  createWorkspace?: boolean;
  seedWatchlistIfEmpty?: boolean;
}

export type DailyDecision = 'same-day' | 'opted-out' | 'already-active' | 'switch' | 'no-workspace';

export interface Desk {
  captureSnapshot(): WorkspaceSnapshot;
  applyWorkspace(id: string): void;
  saveCurrentToActive(): Workspace | null;
  detachWorkspace(): void;
  applyDashboardTemplate(templateId: string, options?: ApplyTemplateOptions): TemplateResult | undefined;
  /** Applies the best match for a typed name; answers the workspace applied. */
  switchByName(name: string): Workspace | undefined;
  runDailySwitch(): DailyDecision;
}

/** Equal name first, then a name that starts with it, then one that contains it (case-blind). */
export function matchWorkspace(list: readonly Workspace[], name: string): Workspace | undefined {
  const wanted = name.trim().toLowerCase();
  if (!wanted) return undefined;
  const names = list.map((w) => w.name.toLowerCase());
  const at =
    [(n: string) => n === wanted, (n: string) => n.startsWith(wanted), (n: string) => n.includes(wanted)]
      .map((test) => names.findIndex(test))
      .find((i) => i >= 0) ?? -1;
  return at >= 0 ? list[at] : undefined;
}

/** Year-month-day of the UTC date. */
export function utcDayKey(ms: number): string {
  return new Date(ms).toISOString().slice(0, 10);
}

const isObject = (v: unknown): v is Record<string, unknown> => !!v && typeof v === 'object' && !Array.isArray(v);

export function createDesk(deps: DeskDeps): Desk {
  // A full storage is reported like every other store's; the desk still shows.
  const { read, readJson, write, remove } = createSafeStorage(deps.storage, { onFull: deps.onStorageFull });

  function storedTabs(): { tabs: TabRecord[]; active: string | null } {
    const saved = readJson(OPEN_TABS_KEY);
    const tabs = Array.isArray(saved) ? saved.map(parseTabRecord).filter((t): t is TabRecord => t !== null) : [];
    return { tabs, active: read(ACTIVE_TAB_KEY) || null };
  }

  /** Puts tabs on the docking area, or into the saved tabs the area opens with when it is not up. */
  function placeTabs(records: readonly unknown[], activeId: string | null | undefined): void {
    const wanted = records.length === 0 ? [fixedTabRecord('dashboard')] : records.map(parseTabRecord).filter((t): t is TabRecord => t !== null);
    const handle = deps.layout.getState().docking;
    if (!handle) {
      write(OPEN_TABS_KEY, JSON.stringify(wanted));
      write(ACTIVE_TAB_KEY, activeId && wanted.some((t) => t.id === activeId) ? activeId : '');
      return;
    }
    for (const tab of handle.tabs()) handle.remove(tab.id);
    for (const tab of wanted) {
      if (handle.has(tab.id)) continue;
      try {
        handle.add(tab);
      } catch (e) {
        console.warn('[Veko:workspaces] could not open tab', tab.id, e);
      }
    }
    if (activeId && handle.has(activeId)) handle.activate(activeId);
  }

  const desk: Desk = {
    captureSnapshot() {
      const snapshot: WorkspaceSnapshot = {};
      const active = deps.workspaces.getState().getActive();
      const layout = active ? active.snapshot.dashboardLayout : readJson(DASHBOARD_LAYOUT_KEY);
      if (isObject(layout)) snapshot.dashboardLayout = layout as LayoutSet;
      snapshot.pinnedWidgetIds = deps.pinIds();
      const assets = deps.assets.getState();
      snapshot.watchlistSymbols = assets.watchlist.map((a) => a.symbol);
      const handle = deps.layout.getState().docking;
      if (handle) {
        snapshot.activeTabs = handle
          .tabs()
          .filter((t) => isKnownTabId(t.id))
          .map((t) => ({ id: t.id, component: t.component, tabComponent: t.tabComponent, title: t.title || t.id, params: t.params ?? {} }));
        snapshot.activeTabId = handle.activeTabId();
      } else {
        const stored = storedTabs();
        snapshot.activeTabs = stored.tabs;
        snapshot.activeTabId = stored.active;
      }
      if (assets.watchlistId) snapshot.preferredWatchlistId = assets.watchlistId;
      return snapshot;
    },

    applyWorkspace(id) {
      const ws = deps.workspaces.getState().workspaces.find((w) => w.id === id);
      if (!ws) return;
      deps.workspaces.getState().switchTo(id);
      const s = ws.snapshot;
      if (isObject(s.dashboardLayout)) write(DASHBOARD_LAYOUT_KEY, JSON.stringify(s.dashboardLayout));
      else remove(DASHBOARD_LAYOUT_KEY);
      const assets = deps.assets.getState();
      if (s.preferredWatchlistId && assets.watchlists.some((g) => g.id === s.preferredWatchlistId)) {
        assets.setActiveWatchlist(s.preferredWatchlistId);
      }
      // Local only: sending a desk's symbols to the server would delete the list's other items there.
      if (Array.isArray(s.watchlistSymbols) && s.watchlistSymbols.length > 0) deps.assets.getState().setSymbols(s.watchlistSymbols);
      if (Array.isArray(s.activeTabs)) placeTabs(s.activeTabs, s.activeTabId);
    },

    saveCurrentToActive() {
      const active = deps.workspaces.getState().getActive();
      if (!active) return null;
      if (!deps.workspaces.getState().updateSnapshot(active.id, desk.captureSnapshot())) return null;
      deps.emit('veko:workspace-saved', { id: active.id });
      return deps.workspaces.getState().getActive();
    },

    detachWorkspace() {
      deps.workspaces.getState().switchTo(null);
    },

    applyDashboardTemplate(templateId, options = {}) {
      const template = findTemplate(templateId);
      if (!template) return undefined;
      const layouts = expandTemplateLayout(template);
      const store = deps.workspaces.getState();
      let workspaceId: string | null = null;
      if (options.createWorkspace) {
        const existing = store.workspaces.find((w) => w.snapshot.templateId === template.id);
        if (existing) {
          store.replaceLayout(existing.id, layouts);
          store.switchTo(existing.id);
          workspaceId = existing.id;
        } else {
          const made = store.createWorkspace(template.name, {
            icon: template.icon,
            snapshot: { dashboardLayout: layouts, templateId: template.id },
            activate: true,
          });
          workspaceId = made || null;
        }
      } else {
        const active = store.getActive();
        if (active) {
          store.replaceLayout(active.id, layouts);
          workspaceId = active.id;
        } else {
          write(DASHBOARD_LAYOUT_KEY, JSON.stringify(layouts));
          deps.emit('veko:apply-template-layout', { layouts });
        }
      }
      let watchlistSeeded = false;
      if (options.seedWatchlistIfEmpty && template.preferredWatchlistSeed.length > 0 && deps.assets.getState().watchlist.length === 0) {
        // Through the server-synced add, so the seed outlives the next refresh of the list.
        watchlistSeeded = deps.assets.getState().addSymbols([...template.preferredWatchlistSeed]) > 0;
      }
      return { templateId: template.id, workspaceId, watchlistSeeded };
    },

    switchByName(name) {
      const found = matchWorkspace(deps.workspaces.getState().workspaces, name);
      if (found) desk.applyWorkspace(found.id);
      return found;
    },

    runDailySwitch() {
      const now = deps.now();
      const today = utcDayKey(now);
      const stored = read(LAST_APP_OPEN_DAY_KEY);
      let decision: DailyDecision;
      let target: Workspace | undefined;
      if (stored === today) decision = 'same-day';
      else if (read(TODAY_AUTOLOAD_DISABLED_KEY) === '1') decision = 'opted-out';
      else {
        const store = deps.workspaces.getState();
        target = store.workspaces.find((w) => ['today', 'hoy'].includes(w.name.trim().toLowerCase()));
        decision = !target ? 'no-workspace' : target.id === store.activeWorkspaceId ? 'already-active' : 'switch';
      }
      if (decision !== 'same-day') write(LAST_APP_OPEN_DAY_KEY, today);
      write(LAST_APP_OPEN_TS_KEY, new Date(now).toISOString());
      if (decision === 'switch' && target) {
        try {
          desk.applyWorkspace(target.id);
        } catch (e) {
          console.warn('[Veko:workspaces] daily switch failed', e);
        }
      }
      return decision;
    },
  };
  return desk;
}
