// The widget grid and the footer under it. The grid knows widgets only through the registry
// (plus one entry per visible pin); layouts come from and go to the layout controller.
import { useCallback, useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import ReactGridLayout, { type Compactor, type EventCallback, type Layout } from 'react-grid-layout';
import 'react-grid-layout/css/styles.css';
import 'react-resizable/css/styles.css';
import { useStore } from 'zustand';
import { PinStore } from '../../../assistant';
import type { DashboardPin } from '../../../shared/pins/types';
import { onAppEvent } from '../../../core/events/appEvents';
import { useLanguage } from '../../../core/i18n/useLanguage';
import { flags } from '../../../core/platform';
import { WorkspaceStore } from '../../workspaces/workspaceStore';
import { DashboardFooter } from './DashboardFooter';
import { installFocusHandlers } from './focusEvents';
import { LayoutController, type GridWidget } from './layoutController';
import { COLS, breakpointForWidth, pushDown } from './layouts';
import { WIDGET_REGISTRY, pinLayout, PIN_PREFIX, widgetTitle } from './registry';
import { RemoveDialog } from './RemoveDialog';
import { NO_DRAG_CLASS, WidgetFrame } from './WidgetFrame';

export const ROW_HEIGHT = 28;
export const INITIAL_WIDTH = 1200;
export const GAPS = { normal: [4, 4], touch: [6, 6] } as const;
export const PADDING = { normal: [6, 4], touch: [8, 6] } as const;

interface Entry {
  id: string;
  title: string;
  shippedIn?: string;
  transparent?: boolean;
  pinId?: string;
}

function visiblePins(pins: readonly DashboardPin[], pinned: readonly string[] | undefined): DashboardPin[] {
  if (!pinned) return [...pins];
  const ids = new Set(pinned.map((id) => (id.startsWith(PIN_PREFIX) ? id.slice(PIN_PREFIX.length) : id)));
  return pins.filter((p) => ids.has(p.id));
}

/** Registry widgets, then one widget per visible pin. */
function useWidgetList(): { entries: Entry[]; gridWidgets: GridWidget[] } {
  const pins = useStore(PinStore, (s) => s.pins);
  const pinned = useStore(WorkspaceStore, (s) => s.getActive()?.snapshot.pinnedWidgetIds);
  const lang = useLanguage();
  const entries = useMemo<Entry[]>(
    () => [
      ...WIDGET_REGISTRY.map((s) => ({ id: s.id, title: widgetTitle(s.id, lang), shippedIn: s.shippedIn, transparent: s.transparent })),
      ...visiblePins(pins, pinned).map((p) => ({ id: PIN_PREFIX + p.id, title: p.title, pinId: p.id })),
    ],
    [pins, pinned, lang],
  );
  // The grid's widget list does not change with the language: a switch must not re-place widgets.
  const gridWidgets = useMemo(() => {
    const shown = visiblePins(pins, pinned);
    const list: GridWidget[] = [
      ...WIDGET_REGISTRY.map((s) => ({ id: s.id, layout: { i: s.id, ...s.layout } })),
      ...shown.map((p, k) => ({ id: PIN_PREFIX + p.id, layout: pinLayout(p.id, k) })),
    ];
    return list;
  }, [pins, pinned]);
  return { entries, gridWidgets };
}

/** Width of an element, kept current by a ResizeObserver. */
function useWidth(ref: React.RefObject<HTMLElement | null>): number {
  const [width, setWidth] = useState(INITIAL_WIDTH);
  useEffect(() => {
    const el = ref.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const measure = () => {
      const w = Math.floor(el.clientWidth);
      if (w > 0) setWidth(w);
    };
    measure();
    const ro = new ResizeObserver(measure);
    ro.observe(el);
    return () => ro.disconnect();
  }, [ref]);
  return width;
}

export function DashboardGrid() {
  const { entries, gridWidgets } = useWidgetList();
  const controllerRef = useRef<LayoutController | null>(null);
  controllerRef.current ??= new LayoutController(WorkspaceStore, gridWidgets);
  const controller = controllerRef.current;
  useEffect(() => () => controller.dispose(), [controller]);
  useEffect(() => controller.setWidgetList(gridWidgets), [controller, gridWidgets]);
  useEffect(() => {
    return onAppEvent('veko:apply-template-layout', (p) => controller.applyOutsideLayout(p?.layouts));
  }, [controller]);
  const view = useSyncExternalStore(controller.subscribe, controller.getView, controller.getView);

  const scrollRef = useRef<HTMLDivElement>(null);
  const width = useWidth(scrollRef);
  const bp = breakpointForWidth(width);
  const bpRef = useRef(bp);
  bpRef.current = bp;
  const [locked, setLocked] = useState(false);
  const [removing, setRemoving] = useState<{ id: string; title: string } | null>(null);

  useEffect(
    () =>
      installFocusHandlers({
        find: (id) => [...(scrollRef.current?.querySelectorAll<HTMLElement>('[data-widget-id]') ?? [])].find((el) => el.dataset.widgetId === id) ?? null,
      }),
    [],
  );

  // The item being dragged or resized keeps its place; whatever it overlaps moves down.
  const activeId = useRef<string | null>(null);
  const compactor = useMemo<Compactor>(
    () => ({ type: null, allowOverlap: false, compact: (layout: Layout) => pushDown(layout, activeId.current) }),
    [],
  );

  const byId = useMemo(() => new Map(entries.map((e) => [e.id, e])), [entries]);
  const requestRemove = useCallback((id: string, title: string) => setRemoving({ id, title }), []);
  const confirmRemove = useCallback(() => {
    if (!removing) return;
    const entry = byId.get(removing.id);
    setRemoving(null);
    if (entry?.pinId) PinStore.getState().removePin(entry.pinId);
    else controller.hideWidget(removing.id);
  }, [removing, byId, controller]);
  const cancelRemove = useCallback(() => setRemoving(null), []);

  const children = useMemo(
    () =>
      view.rendered.map((id, n) => {
        const e = byId.get(id);
        if (!e) return null;
        return (
          <div key={id} className="vk-grid-cell" data-widget-id={id} data-onboarding={n === 0 ? 'dashboard-widget' : undefined}>
            <WidgetFrame id={id} title={e.title} shippedIn={e.shippedIn} transparent={e.transparent} locked={locked} onRequestRemove={requestRemove} />
          </div>
        );
      }),
    [view.rendered, byId, locked, requestRemove],
  );

  const touch = flags.isTouch ? 'touch' : 'normal';
  const gridConfig = useMemo(
    () => ({ cols: COLS[bp], rowHeight: ROW_HEIGHT, margin: [...GAPS[touch]] as [number, number], containerPadding: [...PADDING[touch]] as [number, number] }),
    [bp, touch],
  );
  const dragConfig = useMemo(
    () => ({ enabled: !locked, handle: '.vk-widget-header, .vk-widget-strip', cancel: `.${NO_DRAG_CLASS}` }),
    [locked],
  );
  const resizeConfig = useMemo(() => ({ enabled: !locked, handles: ['se' as const] }), [locked]);

  const onLayoutChange = useCallback((layout: Layout) => controller.onGridChange(bpRef.current, layout), [controller]);
  const startActive = useCallback<EventCallback>((_layout, _old, item) => {
    activeId.current = item?.i ?? null;
  }, []);
  const endActive = useCallback(() => {
    activeId.current = null;
  }, []);

  const menuWidgets = useMemo(() => entries.map(({ id, title, shippedIn }) => ({ id, title, shippedIn })), [entries]);
  const getVisibleIds = useCallback(() => controller.getVisibleIds(), [controller]);
  const toggleLock = useCallback(() => setLocked((v) => !v), []);
  const reset = useCallback(() => controller.resetLayout(), [controller]);
  const hide = useCallback((id: string) => controller.hideWidget(id), [controller]);
  const show = useCallback((id: string) => controller.showWidget(id), [controller]);

  return (
    <>
      <div className="vk-dash-scroll" ref={scrollRef} data-breakpoint={bp} data-locked={locked ? '' : undefined}>
        <ReactGridLayout
          width={width}
          layout={view.set[bp]}
          gridConfig={gridConfig}
          dragConfig={dragConfig}
          resizeConfig={resizeConfig}
          compactor={compactor}
          onLayoutChange={onLayoutChange}
          onDragStart={startActive}
          onResizeStart={startActive}
          onDragStop={endActive}
          onResizeStop={endActive}
        >
          {children}
        </ReactGridLayout>
      </div>
      <DashboardFooter
        widgets={menuWidgets}
        getVisibleIds={getVisibleIds}
        locked={locked}
        onToggleLock={toggleLock}
        onReset={reset}
        onHide={hide}
        onShow={show}
      />
      {removing && <RemoveDialog title={removing.title} onConfirm={confirmRemove} onCancel={cancelRemove} />}
    </>
  );
}
