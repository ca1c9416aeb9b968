// Widget bodies by id, each loaded on first show; an id without one is not built yet.
import { WIDGETS } from './catalog';
import type { WidgetLoader } from './define';

export type { WidgetLoader } from './define';

export const widgetLoaders: Partial<Record<string, WidgetLoader>> = Object.fromEntries(
  WIDGETS.flatMap((w) => (w.body ? [[w.id, w.body]] : [])),
);
