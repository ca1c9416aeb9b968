// The middle of the main row: the docking area with the buttons that reopen hidden columns.
import { useStore } from 'zustand';
import { SHORTCUT_MODIFIER } from '../core/platform';
import { DockingArea } from './dockingArea';
import { LayoutStore } from './layoutStore';

/** "Ctrl+B" on Linux and Windows, "⌘B" on Apple platforms. */
export function shortcutText(key: string, modifier = SHORTCUT_MODIFIER.symbol): string {
  return modifier === '⌘' ? `⌘${key}` : `${modifier}+${key}`;
}

function ShowButton({ label, corner, onClick }: { label: string; corner: string; onClick: () => void }) {
  return (
    <button type="button" className={`vk-show-column vk-show-${corner}`} aria-label={label} title={label} onClick={onClick}>
      {label}
    </button>
  );
}

function CornerButtons() {
  const sidebar = useStore(LayoutStore, (s) => s.sidebarCollapsed);
  const chat = useStore(LayoutStore, (s) => s.chatCollapsed);
  const rail = useStore(LayoutStore, (s) => s.activityRailCollapsed);
  const s = LayoutStore.getState();
  return (
    <>
      {sidebar ? <ShowButton corner="left" label={`Show Explorer (${shortcutText('B')})`} onClick={s.toggleSidebar} /> : null}
      {rail || chat ? (
        <div className="vk-show-right">
          {rail ? <ShowButton corner="rail" label="Show AI Activity" onClick={s.toggleActivityRail} /> : null}
          {chat ? <ShowButton corner="chat" label={`Show Chat (${shortcutText('J')})`} onClick={s.toggleChat} /> : null}
        </div>
      ) : null}
    </>
  );
}

export function DockingRegion() {
  return (
    <div className="vk-docking-region">
      <DockingArea />
      <CornerButtons />
    </div>
  );
}
