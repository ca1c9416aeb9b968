// The middle of the main row: the docking area and the buttons that reopen hidden columns.
import { lazy, Suspense } from 'react';
import { useStore } from 'zustand';
import { lazyLoader } from '../core/boot/lazy';
import { SHORTCUT_MODIFIER } from '../core/platform';
import { ErrorBoundary } from '../core/ui/ErrorBoundary';
import { LayoutStore } from './layoutStore';

// The docking component is large and only needed once the main shell shows, so the start-up
// screens load without it. Only the area itself waits for it: the buttons of hidden columns
// are there (and work) while it loads, and stay if it fails.
const DockingArea = lazy(() => lazyLoader.load(() => import('./dockingArea')).then((m) => ({ default: m.DockingArea })));

/** "Ctrl+B" on Linux and Windows, "⌘B" on Apple platforms. */
export function shortcutText(key: string, modifier = SHORTCUT_MODIFIER.symbol): string {
  return modifier === '⌘' ? `⌘${key}` : `${modifier}+${key}`;
}

const ICONS = {
  explorer: 'M2 3h12v10H2zM6 3v10',
  chat: 'M2 3h12v8H6l-3 3v-3H2z',
  rail: 'M8 1l2 5 5 2-5 2-2 5-2-5-5-2 5-2z',
};

function ShowButton({ label, icon, onClick }: { label: string; icon: keyof typeof ICONS; onClick: () => void }) {
  return (
    <button type="button" className="vk-show-column" aria-label={label} title={label} onClick={onClick}>
      <svg viewBox="0 0 16 16" aria-hidden="true">
        <path d={ICONS[icon]} />
      </svg>
    </button>
  );
}

/** The docking area, with a slim strip at each side holding the buttons of hidden columns. */
export function DockingRegion() {
  const sidebar = useStore(LayoutStore, (s) => s.sidebarCollapsed);
  const chat = useStore(LayoutStore, (s) => s.chatCollapsed);
  const rail = useStore(LayoutStore, (s) => s.activityRailCollapsed);
  const s = LayoutStore.getState();
  return (
    <div className="vk-docking-region">
      {sidebar ? (
        <div className="vk-show-strip">
          <ShowButton icon="explorer" label={`Show Explorer (${shortcutText('B')})`} onClick={s.toggleSidebar} />
        </div>
      ) : null}
      <div className="vk-docking-main">
        <ErrorBoundary scope="docking">
          <Suspense fallback={null}>
            <DockingArea />
          </Suspense>
        </ErrorBoundary>
      </div>
      {rail || chat ? (
        <div className="vk-show-strip">
          {rail ? <ShowButton icon="rail" label="Show AI Activity" onClick={s.toggleActivityRail} /> : null}
          {chat ? <ShowButton icon="chat" label={`Show Chat (${shortcutText('J')})`} onClick={s.toggleChat} /> : null}
        </div>
      ) : null}
    </div>
  );
}
