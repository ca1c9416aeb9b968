// Keyboard shortcuts that act on the layout. Control or Command both count as "Mod";
// Ctrl+Tab cycles tabs and leaves Command+Tab to the system. They work before the docking
// area's code has loaded (or when it failed to): the side columns need no docking area, and
// the tab operations do nothing without one.
import { LayoutStore, type LayoutStoreApi } from './layoutStore';

type Keys = Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'shiftKey' | 'altKey'>;

/** Runs the layout action for a key press; true when the press was a layout shortcut. */
export function runLayoutShortcut(e: Keys, store: LayoutStoreApi = LayoutStore): boolean {
  const s = store.getState();
  if (e.altKey) return false;
  if (e.key === 'Tab' && e.ctrlKey && !e.metaKey) {
    s.cycleTab(e.shiftKey ? -1 : 1);
    return true;
  }
  if (!(e.ctrlKey || e.metaKey) || e.shiftKey) return false;
  const key = e.key.toLowerCase();
  const actions: Record<string, () => void> = {
    b: s.toggleSidebar,
    j: s.toggleChat,
    d: s.openDashboardTab,
    p: s.openPortfolioTab,
    w: s.closeActiveTab,
  };
  if (actions[key]) {
    actions[key]();
    return true;
  }
  if (/^[1-9]$/.test(key)) {
    s.activateTabAt(Number(key));
    return true;
  }
  return false;
}

export function installLayoutShortcuts(target: Pick<Window, 'addEventListener' | 'removeEventListener'> = window): () => void {
  const onKey = (e: KeyboardEvent) => {
    if (runLayoutShortcut(e)) e.preventDefault();
  };
  target.addEventListener('keydown', onKey);
  return () => target.removeEventListener('keydown', onKey);
}
