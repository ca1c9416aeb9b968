// The application events that bring a widget into view, with their flash and highlight timers.
// Timers are cancelled (and their marks removed) when the dashboard closes.
import { onAppEvent } from '../../../core/events/appEvents';
import type { FocusWidget } from '../../../core/events/appEvents';
import { LayoutStore } from '../../layoutStore';
import { widgetEntry } from './registry';

export const FLASH_MS = 1500;
export const HIGHLIGHT_MS = 3000;

/** Aliases of "veko:focus-widget" the grid itself answers. */
export const FOCUS_ALIASES: Readonly<Record<string, string>> = {
  'energy-panel': 'energy-panel',
  'onchain-panel': 'onchain-panel',
  'sector-heatmap': 'tv-widgets',
  movers: 'movers',
  indices: 'indices',
  'short-volume': 'short-volume',
  insider: 'insider-activity',
  'morning-brief-inline': 'morning-brief-inline',
};

/** Whether the widget a focus event names has a body to show. */
export function isFocusWidgetBuilt(widget: FocusWidget): boolean {
  const id = FOCUS_ALIASES[widget];
  return Boolean(id && widgetEntry(id)?.built);
}

export interface FocusTarget {
  /** The widget's element when it is on the grid. */
  find: (id: string) => HTMLElement | null;
}

export function installFocusHandlers(target: FocusTarget): () => void {
  const timers = new Map<HTMLElement, { timer: ReturnType<typeof setTimeout>; attr: string }>();

  const mark = (el: HTMLElement, attr: 'data-flash' | 'data-highlight', ms: number) => {
    const prev = timers.get(el);
    if (prev) {
      clearTimeout(prev.timer);
      el.removeAttribute(prev.attr);
    }
    el.setAttribute(attr, '');
    const timer = setTimeout(() => {
      timers.delete(el);
      el.removeAttribute(attr);
    }, ms);
    timers.set(el, { timer, attr });
  };

  const flash = (id: string) => {
    const el = target.find(id);
    if (!el) return;
    el.scrollIntoView({ behavior: 'smooth', block: 'start' });
    mark(el, 'data-flash', FLASH_MS);
  };

  const offs = [
    onAppEvent('veko:focus-widget', (p) => {
      const id = p && FOCUS_ALIASES[p.widget];
      if (id) flash(id);
    }),
    onAppEvent('veko:focus-dashboard-view', (p) => {
      const view = p?.view;
      switch (view) {
        case 'dashboard':
          return;
        case 'world-equity':
        case 'world-equity-index':
          return flash('indices');
        case 'economic-calendar':
          return flash('economic-events');
        case 'earnings':
          return LayoutStore.getState().openEarningsCalendarTab();
        case 'portfolio':
          return LayoutStore.getState().openPortfolioTab();
        default:
          console.warn('[CommandPalette] Unknown dashboard view:', view);
      }
    }),
    onAppEvent('veko:scroll-to-widget', (p) => {
      const el = p && typeof p.id === 'string' ? target.find(p.id) : null;
      if (!el) return;
      el.scrollIntoView({ behavior: 'smooth', block: 'center' });
      mark(el, 'data-highlight', HIGHLIGHT_MS);
    }),
  ];

  return () => {
    for (const off of offs) off();
    for (const [el, { timer, attr }] of timers) {
      clearTimeout(timer);
      el.removeAttribute(attr);
    }
    timers.clear();
  };
}
