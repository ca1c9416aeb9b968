// What the palette can point at, and whether it is built: the workspace's widget and tab
// declarations say so. Commands leading to something not built yet say "Coming soon" instead.
import type { FocusWidget } from '../../core/events/appEvents';
import { isFocusWidgetBuilt, isTabKindBuilt, type FixedTabKind } from '../../workspace';

export type PaletteTarget = `widget:${FocusWidget}` | `tab:${FixedTabKind}`;

export function isBuilt(target: PaletteTarget): boolean {
  const [kind, name] = target.split(':') as ['widget', FocusWidget] | ['tab', FixedTabKind];
  return kind === 'widget' ? isFocusWidgetBuilt(name) : isTabKindBuilt(name);
}
