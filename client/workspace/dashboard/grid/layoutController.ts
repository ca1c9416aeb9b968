// Which layout set the dashboard shows and where the grid's changes go: the active workspace's
// `dashboardLayout`, or the stored key when no workspace is active. One controller per
// dashboard view; plain code so the rules are testable without drawing anything.
import type { StoreApi } from 'zustand/vanilla';
import { DASHBOARD_LAYOUT_KEY } from '../../../core/persist/keys';
import { storageGetJson, storageSetJson } from '../../../core/persist/localStore';
import type { WorkspaceState } from '../../workspaces/workspaceStore';
import { DEFAULT_OWNER, addHidden, clearHidden, readHidden, removeHidden } from './hiddenWidgets';
import type { Breakpoint, LayoutItem, LayoutSet } from './layoutTypes';
import {
  BREAKPOINTS,
  appendMissing,
  appendMissingAll,
  defaultLayoutSet,
  parseLayoutSet,
  renderedIds,
  sameLayout,
  visibleIds,
  withoutId,
} from './layouts';

export interface GridWidget {
  id: string;
  /** Geometry in the 12-column layout. */
  layout: LayoutItem;
}

export interface LayoutView {
  set: Required<LayoutSet>;
  /** Ids drawn, in widget-list order. */
  rendered: string[];
  owner: string;
}

type Workspaces = Pick<StoreApi<WorkspaceState>, 'getState' | 'subscribe'>;

/** Keeps only the fields a saved item has (the grid adds its own). */
export function cleanItem(it: LayoutItem): LayoutItem {
  const out: LayoutItem = { i: it.i, x: it.x, y: it.y, w: it.w, h: it.h };
  if (typeof it.minW === 'number') out.minW = it.minW;
  if (typeof it.minH === 'number') out.minH = it.minH;
  return out;
}

export class LayoutController {
  private widgets: GridWidget[] = [];
  private defaults: Required<LayoutSet> = { lg: [], md: [], sm: [] };
  private view: LayoutView = { set: { lg: [], md: [], sm: [] }, rendered: [], owner: DEFAULT_OWNER };
  private hidden = new Set<string>();
  private listeners = new Set<() => void>();
  private lastActiveId: string | null;
  private lastReplacements: number;
  private stopWatching: () => void;

  constructor(
    private readonly workspaces: Workspaces,
    widgets: GridWidget[],
  ) {
    const s = workspaces.getState();
    this.lastActiveId = s.activeWorkspaceId;
    this.lastReplacements = s.layoutReplacements;
    this.setWidgetList(widgets, false);
    this.choose();
    this.stopWatching = workspaces.subscribe((next) => this.onWorkspaces(next));
  }

  dispose(): void {
    this.stopWatching();
    this.listeners.clear();
  }

  subscribe = (fn: () => void): (() => void) => {
    this.listeners.add(fn);
    return () => void this.listeners.delete(fn);
  };

  getView = (): LayoutView => this.view;

  /** The ids on the grid, in list order. */
  getVisibleIds(): string[] {
    return visibleIds(this.view.set);
  }

  private activeWorkspace() {
    return this.workspaces.getState().getActive();
  }

  private ownerNow(): string {
    return this.workspaces.getState().activeWorkspaceId ?? DEFAULT_OWNER;
  }

  /** The widget list changed (pins added or removed): missing ids are appended in memory. */
  setWidgetList(widgets: GridWidget[], publish = true): void {
    this.widgets = widgets;
    this.defaults = defaultLayoutSet(widgets.map((w) => w.layout));
    if (!publish) return;
    this.publish(appendMissingAll(this.view.set, this.order(), this.defaults, this.hidden));
  }

  private order(): string[] {
    return this.widgets.map((w) => w.id);
  }

  /** Picks the set again from its source (start, a workspace switch, an outside replacement). */
  choose(): void {
    const owner = this.ownerNow();
    this.hidden = readHidden(owner);
    const active = this.activeWorkspace();
    let source: LayoutSet | null;
    if (active) source = parseLayoutSet(active.snapshot.dashboardLayout);
    else source = parseLayoutSet(storageGetJson<unknown>(DASHBOARD_LAYOUT_KEY, null));
    const base = source ?? this.defaults;
    this.view = { ...this.view, owner };
    this.publish(appendMissingAll(base, this.order(), this.defaults, this.hidden));
  }

  /** A layout stored from outside while no workspace is active (a template). */
  applyOutsideLayout(raw: unknown): void {
    if (this.activeWorkspace()) return;
    const set = parseLayoutSet(raw);
    if (!set) return;
    clearHidden(DEFAULT_OWNER);
    this.hidden = new Set();
    this.publish(appendMissingAll(set, this.order(), this.defaults, this.hidden));
  }

  /**
   * Another workspace (or none) became active, or a layout was put into the active one from
   * outside the grid (counted by the store): choose again. The grid's own saves change neither.
   */
  private onWorkspaces(s: WorkspaceState): void {
    const switched = s.activeWorkspaceId !== this.lastActiveId;
    const replaced = s.layoutReplacements !== this.lastReplacements;
    this.lastActiveId = s.activeWorkspaceId;
    this.lastReplacements = s.layoutReplacements;
    if (switched) return this.choose();
    const active = s.getActive();
    if (replaced && active) {
      // A template put into this workspace starts afresh: nothing stays hidden.
      clearHidden(active.id);
      this.choose();
    }
  }

  private publish(set: Required<LayoutSet>): void {
    this.view = { set, rendered: renderedIds(set, this.order(), this.hidden), owner: this.view.owner };
    for (const fn of [...this.listeners]) fn();
  }

  private save(set: Required<LayoutSet>): void {
    const active = this.activeWorkspace();
    if (active) {
      this.workspaces.getState().updateSnapshot(active.id, { dashboardLayout: set });
    } else {
      storageSetJson(DASHBOARD_LAYOUT_KEY, set);
    }
  }

  /** The grid reported its list for the breakpoint in use; saved only when it changed. */
  onGridChange(bp: Breakpoint, reported: readonly LayoutItem[]): boolean {
    const list = reported.map(cleanItem);
    if (sameLayout(list, this.view.set[bp])) return false;
    const set = { ...this.view.set, [bp]: list };
    this.publish(set);
    this.save(set);
    return true;
  }

  hideWidget(id: string): void {
    addHidden(this.view.owner, id);
    this.hidden.add(id);
    const set = withoutId(this.view.set, id) as Required<LayoutSet>;
    this.publish(set);
    this.save(set);
  }

  showWidget(id: string): void {
    if (!this.widgets.some((w) => w.id === id)) return;
    const missing = BREAKPOINTS.filter((bp) => !this.view.set[bp].some((it) => it.i === id));
    if (!missing.length) return;
    removeHidden(this.view.owner, id);
    this.hidden.delete(id);
    const set = { ...this.view.set };
    for (const bp of missing) set[bp] = appendMissing(set[bp], [id], this.defaults[bp]);
    this.publish(set);
    this.save(set);
  }

  resetLayout(): void {
    clearHidden(this.view.owner);
    this.hidden = new Set();
    const set = defaultLayoutSet(this.widgets.map((w) => w.layout));
    this.publish(set);
    this.save(set);
  }
}
