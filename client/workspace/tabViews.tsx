// One view per tab kind. A new kind is one entry in tabKinds.ts and one here; a view that is
// not built yet shows its loading placeholder until its module lands.
import type { ComponentType } from 'react';
import { LazyPlaceholder, lazyView, type LazyViewKind } from '../core/ui/LazyView';
import { installFocusMemo, loadAssetView } from '../research';
import type { TabComponent } from '../shared/tabs/tabKinds';
import { DashboardHost } from './views/DashboardHost';

export interface TabViewProps {
  tabId: string;
  params: Record<string, unknown>;
}

function pendingView(kind: LazyViewKind): ComponentType<TabViewProps> {
  const Pending = () => <LazyPlaceholder kind={kind} />;
  Pending.displayName = `Pending(${kind})`;
  return Pending;
}

export const TAB_VIEWS: Record<TabComponent, ComponentType<TabViewProps>> = {
  dashboard: DashboardHost,
  settings: pendingView('settings'),
  status: pendingView('status'),
  portfolio: pendingView('portfolio'),
  botPortfolio: pendingView('botPortfolio'),
  earningsCalendar: pendingView('earningsCalendar'),
  asset: lazyView<TabViewProps>('asset', loadAssetView),
};

// A section asked for while an asset tab's code is still loading waits for the panel.
installFocusMemo();
