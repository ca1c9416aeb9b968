// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from 'vitest';
import { createStore } from 'zustand/vanilla';
import { DASHBOARD_HIDDEN_KEY, DASHBOARD_LAYOUT_KEY } from '../../../core/persist/keys';
import type { Workspace, WorkspaceSnapshot, WorkspaceState } from '../../workspaces/workspaceStore';
import { LayoutController, type GridWidget } from './layoutController';
import { defaultLayoutSet } from './layouts';
import type { LayoutSet } from './layoutTypes';

const widgets: GridWidget[] = [
  { id: 'a', layout: { i: 'a', x: 0, y: 0, w: 12, h: 4, minW: 6, minH: 4 } },
  { id: 'b', layout: { i: 'b', x: 0, y: 4, w: 6, h: 5, minW: 3, minH: 5 } },
  { id: 'c', layout: { i: 'c', x: 6, y: 4, w: 6, h: 5, minW: 3, minH: 5 } },
];
const defaults = defaultLayoutSet(widgets.map((w) => w.layout));

/** A workspace store as the grid sees it; `replaceLayout` stands for a template applied from outside. */
function workspaceStore(list: Workspace[] = [], active: string | null = null) {
  const saves: Array<[string, Partial<WorkspaceSnapshot>]> = [];
  const store = createStore<WorkspaceState>()((set, get) => ({
    workspaces: list,
    activeWorkspaceId: active,
    layoutReplacements: 0,
    createWorkspace: () => '',
    updateSnapshot: (id, partial) => {
      saves.push([id, partial]);
      // a copy, as a store that serialises would keep
      const copy = JSON.parse(JSON.stringify(partial)) as Partial<WorkspaceSnapshot>;
      set({ workspaces: get().workspaces.map((w) => (w.id === id ? { ...w, snapshot: { ...w.snapshot, ...copy } } : w)) });
      return true;
    },
    replaceLayout: (id, layout) => {
      set({
        workspaces: get().workspaces.map((w) => (w.id === id ? { ...w, snapshot: { ...w.snapshot, dashboardLayout: layout } } : w)),
        layoutReplacements: get().layoutReplacements + 1,
      });
      return true;
    },
    deleteWorkspace: () => {},
    switchTo: (id) => set({ activeWorkspaceId: id }),
    rename: () => {},
    getActive: () => get().workspaces.find((w) => w.id === get().activeWorkspaceId) ?? null,
  }));
  return { store, saves };
}

const ws = (id: string, dashboardLayout?: LayoutSet): Workspace => ({
  id,
  name: id,
  createdAt: 0,
  updatedAt: 0,
  snapshot: dashboardLayout ? { dashboardLayout } : {},
});

const storedKey = () => JSON.parse(localStorage.getItem(DASHBOARD_LAYOUT_KEY) ?? 'null') as LayoutSet | null;
const ids = (set: LayoutSet) => (set.lg ?? []).map((it) => it.i);

beforeEach(() => localStorage.clear());

describe('layout choice', () => {
  it.each([
    ['nothing stored: the default set', null, null, defaults],
    ['unreadable key counts as none', 'not json', null, defaults],
  ])('%s', (_n, raw, _a, want) => {
    if (raw !== null) localStorage.setItem(DASHBOARD_LAYOUT_KEY, raw);
    const c = new LayoutController(workspaceStore().store, widgets);
    expect(c.getView().set).toEqual(want);
    expect(c.getView().rendered).toEqual(['a', 'b', 'c']);
  });

  it('an active workspace wins over the key; one without a layout gets the default', () => {
    const saved: LayoutSet = { lg: [{ i: 'b', x: 3, y: 0, w: 4, h: 5 }], md: [], sm: [] };
    localStorage.setItem(DASHBOARD_LAYOUT_KEY, JSON.stringify({ lg: [{ i: 'c', x: 0, y: 0, w: 2, h: 2 }] }));
    const { store } = workspaceStore([ws('w1', saved), ws('w2')], 'w1');
    const c = new LayoutController(store, widgets);
    // saved items keep their place; the rest is appended below them
    expect(c.getView().set.lg.slice(0, 1)).toEqual(saved.lg);
    expect(c.getView().set.lg.map((it) => [it.i, it.y])).toEqual([
      ['b', 0],
      ['a', 5],
      ['c', 5 + 5],
    ]);
    store.getState().switchTo('w2');
    expect(c.getView().set).toEqual(defaults);
    store.getState().switchTo(null);
    expect(ids(c.getView().set)).toEqual(['c', 'a', 'b']);
  });

  it('a template replacing the active workspace’s layout is shown; the grid’s own saves are not re-read', () => {
    const { store } = workspaceStore([ws('w1', defaults)], 'w1');
    const c = new LayoutController(store, widgets);
    let published = 0;
    c.subscribe(() => published++);
    const moved = [{ ...defaults.lg[0]!, y: 20 }, ...defaults.lg.slice(1)];
    c.onGridChange('lg', moved);
    expect(published).toBe(1); // its own save, not a second choice
    expect(c.getView().set.lg[0]!.y).toBe(20);

    store.getState().replaceLayout('w1', { lg: [{ i: 'c', x: 0, y: 0, w: 12, h: 3 }] });
    expect(ids(c.getView().set)).toEqual(['c', 'a', 'b']);
  });
});

describe('saving', () => {
  it('with a workspace active, changes go to its snapshot and the key stays untouched', () => {
    localStorage.setItem(DASHBOARD_LAYOUT_KEY, '{"lg":[]}');
    const { store, saves } = workspaceStore([ws('w1')], 'w1');
    const c = new LayoutController(store, widgets);
    const md = defaults.md.map((it) => (it.i === 'b' ? { ...it, w: 8 } : it));
    expect(c.onGridChange('md', md)).toBe(true);
    expect(saves).toHaveLength(1);
    expect(saves[0]![1].dashboardLayout).toEqual({ ...defaults, md });
    expect(localStorage.getItem(DASHBOARD_LAYOUT_KEY)).toBe('{"lg":[]}');
  });

  it('an md resize changes only md; an unchanged report saves nothing', () => {
    const c = new LayoutController(workspaceStore().store, widgets);
    expect(c.onGridChange('lg', defaults.lg.map((it) => ({ ...it, moved: false, static: undefined })))).toBe(false);
    expect(storedKey()).toBeNull();
    const md = defaults.md.map((it) => (it.i === 'c' ? { ...it, h: 9 } : it));
    c.onGridChange('md', md);
    expect(storedKey()).toEqual({ lg: defaults.lg, md, sm: defaults.sm });
  });
});

describe('hide, show and reset', () => {
  it('a hidden widget stays hidden after a rebuild, comes back with show, and reset forgets hidden ids', () => {
    const c = new LayoutController(workspaceStore().store, widgets);
    c.hideWidget('b');
    expect(c.getView().rendered).toEqual(['a', 'c']);
    for (const bp of ['lg', 'md', 'sm'] as const) expect(storedKey()![bp]!.map((it) => it.i)).not.toContain('b');

    // next start: the append rule does not bring it back
    const again = new LayoutController(workspaceStore().store, widgets);
    expect(again.getView().rendered).toEqual(['a', 'c']);

    again.showWidget('b');
    expect(again.getView().rendered).toEqual(['a', 'b', 'c']);
    expect(localStorage.getItem(DASHBOARD_HIDDEN_KEY)).toBe('{}');
    // appended below the lowest edge in each list
    expect(again.getView().set.sm.at(-1)).toMatchObject({ i: 'b', y: 9 + 5 }) // below c, which kept its place;

    again.hideWidget('a');
    again.resetLayout();
    expect(again.getView().set).toEqual(defaults);
    expect(new LayoutController(workspaceStore().store, widgets).getView().rendered).toEqual(['a', 'b', 'c']);
  });

  it('hidden ids belong to their layout owner', () => {
    const { store } = workspaceStore([ws('w1'), ws('w2')], 'w1');
    const c = new LayoutController(store, widgets);
    c.hideWidget('c');
    store.getState().switchTo('w2');
    expect(c.getView().rendered).toEqual(['a', 'b', 'c']);
    store.getState().switchTo('w1');
    expect(c.getView().rendered).toEqual(['a', 'b']);
  });

  it('show ignores unknown ids and ids already in every list', () => {
    const c = new LayoutController(workspaceStore().store, widgets);
    c.showWidget('zzz');
    c.showWidget('a');
    expect(storedKey()).toBeNull();
  });
});

describe('widget list changes', () => {
  it('a new pin is appended in memory without moving saved items', () => {
    const c = new LayoutController(workspaceStore().store, widgets);
    const pin: GridWidget = { id: 'pin:p1', layout: { i: 'pin:p1', x: 0, y: 113, w: 6, h: 7, minW: 3, minH: 5 } };
    c.setWidgetList([...widgets, pin]);
    expect(c.getView().set.lg.slice(0, 3)).toEqual(defaults.lg);
    expect(c.getView().set.lg[3]).toMatchObject({ i: 'pin:p1', x: 0, y: 9 });
    expect(c.getView().rendered).toContain('pin:p1');
  });

  it('a template stored while no workspace is active is shown; ignored while one is', () => {
    const c = new LayoutController(workspaceStore().store, widgets);
    c.hideWidget('a');
    c.applyOutsideLayout({ lg: [{ i: 'b', x: 0, y: 0, w: 12, h: 2 }] });
    expect(ids(c.getView().set)).toEqual(['b', 'a', 'c']);

    const { store } = workspaceStore([ws('w1')], 'w1');
    const d = new LayoutController(store, widgets);
    d.applyOutsideLayout({ lg: [{ i: 'b', x: 0, y: 0, w: 12, h: 2 }] });
    expect(d.getView().set).toEqual(defaults);
  });
});
