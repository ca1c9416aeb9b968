// What other features may use of the workspace: the layout, the side columns, the dashboard's
// widget list and the desks. Anything else in this folder is its own business.
export { LayoutStore, setRecentlyViewedRecorder } from './layoutStore';
export { setColumnContent } from './columns';
export type { TabViewProps } from './tabViews';
export { WIDGET_REGISTRY, widgetTitle } from './dashboard/grid/registry';
export { isFocusWidgetBuilt } from './dashboard/grid/focusEvents';
export { isTabKindBuilt, type FixedTabKind } from './tabs/catalog';
export { WorkspaceStore } from './workspaces/workspaceStore';
export { desk } from './workspaces/instance';
export type { TemplateResult } from './workspaces/desk';
export { cardChips, TEMPLATES, templateDescription, templateName, type DashboardTemplate } from './workspaces/templates';
