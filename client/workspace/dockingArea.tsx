// The docking area on the docking-layout component: the only file that knows its API.
import { useEffect, useLayoutEffect, useRef, type FunctionComponent } from 'react';
import {
  DockviewReact,
  themeDark,
  type DockviewApi,
  type DockviewReadyEvent,
  type IDockviewPanel,
  type IDockviewPanelHeaderProps,
  type IDockviewPanelProps,
} from 'dockview-react';
import 'dockview-react/dist/styles/dockview.css';
import { useLanguage } from '../core/i18n/useLanguage';
import { ErrorBoundary } from '../core/ui/ErrorBoundary';
import { readAssetDrag, setAssetDrag } from '../shared/dnd/dragPayload';
import { dragInProgress, setDragInProgress } from '../shared/dnd/dragFlag';
import { edgeGroupCap, LayoutStore, type DockingHandle } from './layoutStore';
import { tabAssetOf, type TabRecord } from '../shared/tabs/tabKinds';
import { TAB_COMPONENTS, TAB_HEADER_COMPONENTS, tabHasStatusDot, tabHeaderIcon, tabHeaderLabel, type TabComponent, type TabHeaderComponent } from './tabs/catalog';
import { TAB_VIEWS } from './tabViews';

export const MIN_TAB_WIDTH = 520;
/** Width of the band along the area's outer border where a drop makes a new edge group. */
const EDGE_BAND = 10;
const EDGE_OVERLAY = { activationSize: { type: 'pixels', value: EDGE_BAND }, size: { type: 'pixels', value: 20 } } as const;

function recordOf(p: IDockviewPanel): TabRecord {
  return {
    id: p.id,
    component: p.api.component,
    tabComponent: p.api.tabComponent ?? '',
    title: p.title ?? p.id,
    params: (p.params as Record<string, unknown> | undefined) ?? {},
  };
}

/** Groups left to right, then top to bottom, so "panel order" follows what the user sees. */
function orderedPanels(api: DockviewApi): IDockviewPanel[] {
  const groups = api.groups.map((g, i) => {
    const r = g.element.getBoundingClientRect();
    return { g, i, x: Math.round(r.left), y: Math.round(r.top) };
  });
  groups.sort((a, b) => a.x - b.x || a.y - b.y || a.i - b.i);
  return groups.flatMap(({ g }) => g.panels);
}

export function createDockingHandle(api: DockviewApi): DockingHandle {
  return {
    tabs: () => orderedPanels(api).map(recordOf),
    activeTabId: () => api.activePanel?.id ?? null,
    activeGroupId: () => api.activeGroup?.id ?? null,
    has: (id) => api.getPanel(id) !== undefined,
    activate: (id) => api.getPanel(id)?.api.setActive(),
    add(tab, groupId) {
      const group = groupId ? api.getGroup(groupId) : undefined;
      api.addPanel({
        id: tab.id,
        component: tab.component,
        tabComponent: tab.tabComponent,
        title: tab.title,
        params: tab.params,
        minimumWidth: MIN_TAB_WIDTH,
        ...(group ? { position: { referenceGroup: group.id } } : {}),
      });
    },
    remove(id) {
      const panel = api.getPanel(id);
      if (panel) api.removePanel(panel);
    },
    setParams(id, patch) {
      const panel = api.getPanel(id);
      if (panel) panel.api.updateParameters({ ...((panel.params as Record<string, unknown> | undefined) ?? {}), ...patch });
    },
    onChange(listener) {
      const subs = [
        api.onDidAddPanel(() => listener('added')),
        api.onDidRemovePanel(() => listener('removed')),
        api.onDidMovePanel(() => listener('moved')),
        api.onDidActivePanelChange(() => listener('active')),
      ];
      return () => subs.forEach((s) => s.dispose());
    },
  };
}

/** Whether a pointer is in the band along the outer border of the whole area. */
function atOuterEdge(api: DockviewApi, at: { clientX: number; clientY: number }): boolean {
  const rects = api.groups.map((g) => g.element.getBoundingClientRect());
  if (rects.length === 0) return false;
  const left = Math.min(...rects.map((r) => r.left));
  const right = Math.max(...rects.map((r) => r.right));
  const top = Math.min(...rects.map((r) => r.top));
  const bottom = Math.max(...rects.map((r) => r.bottom));
  const { clientX: x, clientY: y } = at;
  return x - left < EDGE_BAND || right - x < EDGE_BAND || y - top < EDGE_BAND || bottom - y < EDGE_BAND;
}

/** Tab constraints, asset drags out of tabs, and drops of assets from elsewhere in the window. */
function wireDocking(api: DockviewApi): () => void {
  const maxGroups = edgeGroupCap();
  // Once the cap is reached, a drop at the outer border does nothing, also where the border
  // band overlaps a group's own split zone; tab strips and the rest of a content area still take drops.
  const refusedAtEdge = (kind: string, at: { clientX: number; clientY: number }) =>
    api.groups.length >= maxGroups && (kind === 'edge' || (kind === 'content' && atOuterEdge(api, at)));
  const subs = [
    api.onDidAddPanel((panel) => {
      try {
        panel.api.setConstraints({ minimumWidth: MIN_TAB_WIDTH });
      } catch {
        // the tab still works without it
      }
    }),
    api.onWillDragPanel((e) => {
      const asset = tabAssetOf(e.panel.params);
      const dt = 'dataTransfer' in e.nativeEvent ? e.nativeEvent.dataTransfer : null;
      if (!asset || !dt) return;
      setAssetDrag(dt, asset);
      setDragInProgress('asset');
    }),
    api.onWillShowOverlay((e) => {
      if (refusedAtEdge(e.kind, e.nativeEvent)) e.preventDefault();
    }),
    api.onUnhandledDragOver((e) => {
      if (dragInProgress() && !refusedAtEdge(e.target, e.nativeEvent)) e.accept();
    }),
    api.onDidDrop((e) => {
      if (e.getData()) return; // one of our own tabs, moved by the component itself
      const dt = 'dataTransfer' in e.nativeEvent ? e.nativeEvent.dataTransfer : null;
      const asset = dt ? readAssetDrag(dt) : null;
      if (asset) LayoutStore.getState().openAssetTab(asset, e.group?.id);
    }),
  ];
  return () => subs.forEach((s) => s.dispose());
}

function viewFor(component: TabComponent): FunctionComponent<IDockviewPanelProps> {
  const View = TAB_VIEWS[component];
  const Tab = (props: IDockviewPanelProps) => (
    <ErrorBoundary scope={`tab:${component}`}>
      <div className="vk-tab-view" data-tab-view={component}>
        <View tabId={props.api.id} params={(props.params as Record<string, unknown>) ?? {}} />
      </div>
    </ErrorBoundary>
  );
  Tab.displayName = `TabView(${component})`;
  return Tab;
}

const COMPONENTS = Object.fromEntries(
  TAB_COMPONENTS.map((c) => [c, viewFor(c)]),
) as Record<TabComponent, FunctionComponent<IDockviewPanelProps>>;

/**
 * Header of every tab: icon, label and a close control that does not activate the tab. The tab
 * itself is the one focusable control (a focusable button inside it would nest controls): the
 * close control takes the pointer, Delete on the focused tab (or Mod+W) closes it from the keys.
 */
function TabHeader(props: IDockviewPanelHeaderProps) {
  const tabComponent = props.api.tabComponent ?? '';
  const lang = useLanguage();
  const header = useRef<HTMLDivElement>(null);
  const { api } = props;
  useEffect(() => {
    const tab = header.current?.closest('[role="tab"]');
    if (!tab) return;
    const onKey = (e: Event) => {
      if ((e as KeyboardEvent).key !== 'Delete') return;
      e.preventDefault();
      api.close();
    };
    tab.addEventListener('keydown', onKey);
    tab.setAttribute('aria-keyshortcuts', 'Delete');
    return () => tab.removeEventListener('keydown', onKey);
  }, [api]);
  return (
    <div className="vk-tab" data-tab-id={props.api.id} ref={header}>
      <svg className="vk-tab-icon" viewBox="0 0 16 16" aria-hidden="true">
        <path d={tabHeaderIcon(tabComponent)} />
      </svg>
      <span className="vk-tab-label">{tabHeaderLabel(tabComponent, props.api.title, lang)}</span>
      {tabHasStatusDot(tabComponent) ? <span className="vk-tab-dot" aria-hidden="true" /> : null}
      <span
        role="button"
        className="vk-tab-close"
        aria-label="Close tab"
        title="Close tab"
        draggable={false}
        // The tab activates (or starts a drag) on press; a press on its close control must do neither.
        onPointerDown={(e) => e.stopPropagation()}
        onMouseDown={(e) => e.stopPropagation()}
        onClick={(e) => {
          e.stopPropagation();
          props.api.close();
        }}
      >
        <svg viewBox="0 0 16 16" aria-hidden="true">
          <path d="M4 4l8 8M12 4l-8 8" />
        </svg>
      </span>
    </div>
  );
}

const TAB_HEADERS = Object.fromEntries(
  TAB_HEADER_COMPONENTS.map((c) => [c, TabHeader]),
) as Record<TabHeaderComponent, FunctionComponent<IDockviewPanelHeaderProps>>;

function EmptyArea() {
  return (
    <div className="vk-docking-empty">
      <div className="vk-docking-empty-name">Veko Terminal</div>
      <div className="vk-docking-empty-line">Select an asset to open</div>
      <div className="vk-docking-empty-chips">
        <span>108K+ symbols</span>
        <span>Real-time data</span>
        <span>AI-powered</span>
      </div>
    </div>
  );
}

export function DockingArea() {
  const api = useRef<DockviewApi | null>(null);
  const attached = useRef<{ handle: DockingHandle; unwire: () => void } | null>(null);

  const release = () => {
    const current = attached.current;
    if (!current) return;
    attached.current = null;
    current.unwire();
    LayoutStore.getState().detachDockingArea(current.handle);
  };

  const attach = (dockview: DockviewApi) => {
    release();
    const handle = createDockingHandle(dockview);
    attached.current = { handle, unwire: wireDocking(dockview) };
    LayoutStore.getState().attachDockingArea(handle);
  };

  // Let go before the component tears its panels down, so the teardown is not saved as closes.
  // The component keeps its instance across a strict-mode remount, so attach it again then.
  useLayoutEffect(() => {
    if (api.current && !attached.current) attach(api.current);
    return release;
    // Once per mount: attach and release work on refs, their identity does not matter.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    const flush = () => LayoutStore.getState().flushTabSave();
    window.addEventListener('pagehide', flush);
    return () => window.removeEventListener('pagehide', flush);
  }, []);

  const onReady = (e: DockviewReadyEvent) => {
    api.current = e.api;
    attach(e.api);
  };

  return (
    <DockviewReact
      className="vk-docking"
      theme={themeDark}
      components={COMPONENTS}
      tabComponents={TAB_HEADERS}
      watermarkComponent={EmptyArea}
      onReady={onReady}
      disableFloatingGroups
      dndEdges={EDGE_OVERLAY}
      singleTabMode="default"
    />
  );
}
