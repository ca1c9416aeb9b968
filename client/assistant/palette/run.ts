// Running what the palette offers: an item, a recent command or a quick action.
import { track } from '../../core/analytics/track';
import { sendAppEvent } from '../../core/events/appEvents';
import type { CommandPaletteState, RecentCommand } from './store';
import type { PaletteContext, PaletteItem, QuickAction } from './types';

type Palette = Pick<CommandPaletteState, 'pushRecent' | 'closePalette'>;

export interface RunDeps {
  palette: () => Palette;
  ctx: PaletteContext;
  track?: (name: string, params: Record<string, string>) => void;
}

/** A failing action neither breaks the palette nor keeps it open. */
function attempt(run: () => unknown): void {
  try {
    const r = run() as { catch?: (f: (e: unknown) => void) => void } | undefined;
    if (r && typeof r.catch === 'function') r.catch((e) => console.warn('[CommandPalette] action failed:', e));
  } catch (e) {
    console.warn('[CommandPalette] action failed:', e);
  }
}

/** Runs an item and remembers it under the text that produced it, then closes. */
export function runItem(item: PaletteItem, query: string, deps: RunDeps): void {
  (deps.track ?? track)('command_palette_executed', { kind: item.kind, id: item.id });
  attempt(() => item.run(deps.ctx));
  const recent: Omit<RecentCommand, 'executedAt'> = { id: item.id, label: item.label, hint: item.hint, kind: item.kind, query };
  deps.palette().pushRecent(recent);
  deps.palette().closePalette();
}

/**
 * Runs a recent command again: the items of its stored text, the one with its id or else the
 * first. It keeps its stored text, so it can be found again next time.
 */
export function runRecent(recent: RecentCommand, itemsFor: (text: string) => PaletteItem[], deps: RunDeps): void {
  const items = itemsFor(recent.query);
  const item = items.find((i) => i.id === recent.id) ?? items[0];
  if (!item) {
    deps.palette().closePalette();
    return;
  }
  runItem(item, recent.query, deps);
}

/** Runs a quick action; answers whether it did something (the palette then closes). */
export function runQuickAction(q: QuickAction, deps: RunDeps): boolean {
  let did = true;
  switch (q.kind) {
    case 'alert':
      sendAppEvent('veko:open-alert-composer', {
        ...(q.symbol !== undefined ? { symbol: q.symbol } : {}),
        ...(q.operator !== undefined ? { operator: q.operator } : {}),
        ...(q.threshold !== undefined ? { threshold: q.threshold } : {}),
        ...(q.message !== undefined ? { message: q.message } : {}),
      });
      break;
    case 'note':
      // The notes belong to an asset: without a symbol there is nothing to open.
      if (q.symbol) sendAppEvent('veko:open-asset-notes', q.message ? { symbol: q.symbol, content: q.message } : { symbol: q.symbol });
      else did = false;
      break;
    case 'template':
      if (q.templateId) attempt(() => deps.ctx.applyTemplate(q.templateId!));
      else sendAppEvent('veko:open-template-picker');
      break;
    case 'watchlist':
      sendAppEvent('veko:open-watchlist-quickadd', {});
      break;
    default:
      did = false;
  }
  if (!did) return false;
  (deps.track ?? track)('slash_command_executed', { kind: q.kind ?? '' });
  deps.palette().closePalette();
  return true;
}
