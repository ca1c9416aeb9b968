// The program's stores behind an analysis run.
import { chatStore } from '../../assistant';
import { translate } from '../../core/i18n';
import { LayoutStore } from '../../workspace';
import { newestPanelCacheEntry } from '../asset/panelCache';
import type { AnalysisTargets } from './run';

export function appTargets(): AnalysisTargets {
  return {
    chat: chatStore.getState(),
    layout: LayoutStore.getState(),
    newestEntry: newestPanelCacheEntry,
    now: Date.now,
    label: (id) => translate(`analysis.items.${id}.label`),
  };
}
