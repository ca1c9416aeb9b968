// Widget bodies by registry id, each loaded on first show. Ids without an entry draw a neutral
// skeleton until their body is built.
import type { ComponentType } from 'react';

export type WidgetLoader = () => Promise<{ default: ComponentType<{ widgetId: string }> }>;

export const widgetLoaders: Partial<Record<string, WidgetLoader>> = {
  indices: () => import('./indices'),
  stocks: () => import('./stocks'),
  crypto: () => import('./crypto'),
  'commodities-forex': () => import('./commodities-forex'),
  sectors: () => import('./sectors'),
  'global-markets': () => import('./global-markets'),
};
