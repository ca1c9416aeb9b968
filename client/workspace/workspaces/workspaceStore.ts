// Named snapshots of the desk (layout, pins, watchlist symbols, tabs), one active at a time.
import { createStore } from 'zustand/vanilla';
import type { LayoutSet } from '../dashboard/grid/layoutTypes';
import type { TabRecord } from '../tabKinds';

export interface WorkspaceSnapshot {
  dashboardLayout?: LayoutSet;
  pinnedWidgetIds?: string[];
  watchlistSymbols?: string[];
  activeTabs?: TabRecord[];
  activeTabId?: string | null;
  preferredWatchlistId?: string;
  templateId?: string;
}

export interface Workspace {
  id: string;
  name: string;
  icon?: string;
  createdAt: number;
  updatedAt: number;
  snapshot: WorkspaceSnapshot;
}

export interface WorkspaceState {
  workspaces: Workspace[];
  activeWorkspaceId: string | null;
  updateSnapshot: (id: string, partial: Partial<WorkspaceSnapshot>) => boolean;
  getActive: () => Workspace | null;
}

export const WorkspaceStore = createStore<WorkspaceState>()((_set, get) => ({
  workspaces: [],
  activeWorkspaceId: null,
  updateSnapshot: () => false,
  getActive: () => get().workspaces.find((w) => w.id === get().activeWorkspaceId) ?? null,
}));
