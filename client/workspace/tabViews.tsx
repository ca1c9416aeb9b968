// One docking view per tab kind, composed from the kinds' declarations: drawn at once, loaded
// on first show behind the kind's loading text, or "Coming soon" for a kind not built yet.
import type { ComponentType } from 'react';
import { lazyView } from '../core/ui/LazyView';
import { useTranslate } from '../core/i18n/useLanguage';
import { installFocusMemo } from '../research';
import { TAB_COMPONENTS, tabKindOf, type TabComponent, type TabViewProps } from './tabs/catalog';

export type { TabViewProps } from './tabs/catalog';

function ComingSoon() {
  const t = useTranslate();
  return (
    <div className="vk-tab-soon" role="status">
      {t('tabKinds.comingSoon')}
    </div>
  );
}

function viewOf(component: TabComponent): ComponentType<TabViewProps> {
  const kind = tabKindOf(component);
  if (kind && 'view' in kind && kind.view) return kind.view;
  if (kind?.load) return lazyView<TabViewProps>(`tabKinds.${component}.loading`, kind.load);
  return ComingSoon;
}

export const TAB_VIEWS = Object.fromEntries(TAB_COMPONENTS.map((c) => [c, viewOf(c)])) as Record<TabComponent, ComponentType<TabViewProps>>;

// A section asked for while an asset tab's code is still loading waits for the panel.
installFocusMemo();
