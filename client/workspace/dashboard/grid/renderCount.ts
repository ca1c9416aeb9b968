// Counts widget redraws for the dashboard benchmark. Off unless the page was opened with
// "?veko-render-count" (or in a development build); then `window.__vekoWidgetRenders` holds
// the total and the count per widget id. Frames count themselves; a body may call
// `useWidgetRenderCount(id, 'body')` to be counted too.
export interface WidgetRenderCounts {
  total: number;
  byId: Record<string, number>;
}

declare global {
  interface Window {
    __vekoWidgetRenders?: WidgetRenderCounts;
  }
}

function enabledNow(): boolean {
  try {
    if (typeof window === 'undefined') return false;
    if (new URLSearchParams(window.location.search).has('veko-render-count')) return true;
    return Boolean((import.meta as { env?: { DEV?: boolean; MODE?: string } }).env?.DEV) &&
      (import.meta as { env?: { MODE?: string } }).env?.MODE !== 'test';
  } catch {
    return false;
  }
}

const enabled = enabledNow();

export function renderCountEnabled(): boolean {
  return enabled;
}

/** Bumps the counters when counting is on (call during render). */
export function countWidgetRender(id: string, part: 'frame' | 'body' = 'frame'): void {
  if (!enabled) return;
  const counts = (window.__vekoWidgetRenders ??= { total: 0, byId: {} });
  counts.total += 1;
  const key = part === 'frame' ? id : `${id}#${part}`;
  counts.byId[key] = (counts.byId[key] ?? 0) + 1;
}

export const useWidgetRenderCount = countWidgetRender;
