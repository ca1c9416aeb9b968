// What the palette can point at whose view is not built yet. Commands leading there say
// "Coming soon" instead of opening a placeholder; building one removes its line.
import type { FocusWidget } from '../../core/events/appEvents';
import type { FixedTabKind } from '../../shared/tabs/tabKinds';

export type PaletteTarget = `widget:${FocusWidget}` | `tab:${FixedTabKind}`;

export const NOT_BUILT_YET: ReadonlySet<PaletteTarget> = new Set<PaletteTarget>([
  'widget:insider', // with it the insider drill-down of "/history"
  'widget:short-volume',
  'widget:sector-heatmap',
  'tab:settings',
  'tab:portfolio',
]);

export const isBuilt = (target: PaletteTarget): boolean => !NOT_BUILT_YET.has(target);
