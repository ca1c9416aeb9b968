// The three side columns. Each is a host: the feature that owns a column's content puts it
// in with `setColumnContent`; until then the explorer's column shows a loading placeholder.
import { useSyncExternalStore, type ComponentType, type ReactNode } from 'react';
import { useStore } from 'zustand';
import { LazyPlaceholder } from '../core/ui/LazyView';
import { ErrorBoundary } from '../core/ui/ErrorBoundary';
import { LayoutStore, widthBounds, type Region } from './layoutStore';
import { Splitter } from './splitter';

const contents = new Map<Region, ComponentType>();
const listeners = new Set<() => void>();
let version = 0;

export function setColumnContent(region: Region, component: ComponentType | null): void {
  if (component) contents.set(region, component);
  else contents.delete(region);
  version += 1;
  listeners.forEach((l) => l());
}

function useColumnContent(region: Region): ComponentType | undefined {
  useSyncExternalStore(
    (l) => {
      listeners.add(l);
      return () => listeners.delete(l);
    },
    () => version,
  );
  return contents.get(region);
}

const SPLITTER_LABELS: Record<Region, string> = {
  sidebar: 'Resize explorer',
  chat: 'Resize chat',
  activityRail: 'Resize AI activity',
};

function SideColumn({ region, fallback }: { region: Region; fallback?: ReactNode }) {
  const collapsed = useStore(LayoutStore, (s) => s[`${region}Collapsed`]);
  const width = useStore(LayoutStore, (s) => s[`${region}Width`]);
  const Content = useColumnContent(region);
  if (collapsed) return null;
  const { min, max } = widthBounds(region);
  const splitter = <Splitter region={region} label={SPLITTER_LABELS[region]} />;
  return (
    <div className="vk-side" data-column={region} style={{ width, minWidth: min, maxWidth: max }}>
      {region === 'sidebar' ? null : splitter}
      <div className="vk-side-body">
        <ErrorBoundary scope={`column:${region}`}>{Content ? <Content /> : fallback ?? null}</ErrorBoundary>
      </div>
      {region === 'sidebar' ? splitter : null}
    </div>
  );
}

export const ExplorerColumn = () => <SideColumn region="sidebar" fallback={<LazyPlaceholder label="lazy.column" />} />;
export const ChatColumn = () => <SideColumn region="chat" />;
export const ActivityRailColumn = () => <SideColumn region="activityRail" />;
