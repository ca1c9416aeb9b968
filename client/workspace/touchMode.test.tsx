// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// Loads the layout as the app does, with the platform flags of the given machine.
async function layoutOn(platform: string, userAgent: string, maxTouchPoints: number, inShell: boolean) {
  vi.resetModules();
  vi.spyOn(navigator, 'platform', 'get').mockReturnValue(platform);
  vi.spyOn(navigator, 'userAgent', 'get').mockReturnValue(userAgent);
  Object.defineProperty(navigator, 'maxTouchPoints', { configurable: true, get: () => maxTouchPoints });
  if (inShell) Object.assign(window, { __VEKO__: {} });
  const store = await import('./layoutStore');
  const { Splitter } = await import('./splitter');
  const host = document.body.appendChild(document.createElement('div'));
  const root = createRoot(host);
  act(() => root.render(<Splitter region="chat" label="Resize chat" />));
  const splitterTouch = host.querySelector('.vk-splitter')!.classList.contains('vk-splitter-touch');
  act(() => root.unmount());
  host.remove();
  return { ...store, splitterTouch };
}

afterEach(() => {
  vi.restoreAllMocks();
  delete (window as { __VEKO__?: unknown }).__VEKO__;
});

const WIN = 'Mozilla/5.0 (Windows NT 10.0; Win64; x64)';
const LINUX = 'Mozilla/5.0 (X11; Linux x86_64)';

describe('touch mode of the layout', () => {
  it.each([
    // machine, platform, user agent, touch points, in the shell, touch mode expected
    ['Windows touch screen in the shell', 'Win32', WIN, 10, true, true],
    ['Linux touch screen in the shell', 'Linux x86_64', LINUX, 5, true, true],
    ['Windows desktop in the shell', 'Win32', WIN, 0, true, false],
    ['Windows touch screen in a plain browser', 'Win32', WIN, 10, false, false],
  ])('%s', async (_name, platform, ua, points, inShell, touch) => {
    const { LayoutStore, widthBounds, edgeGroupCap, splitterTouch } = await layoutOn(platform, ua, points, inShell);
    const s = LayoutStore.getState();
    expect([s.sidebarWidth, s.chatWidth, s.activityRailWidth]).toEqual(touch ? [200, 260, 200] : [240, 300, 260]);
    expect(widthBounds('chat')).toEqual(touch ? { min: 220, max: 400 } : { min: 280, max: 600 });
    expect(splitterTouch).toBe(touch);
    expect(edgeGroupCap()).toBe(touch ? 2 : 4);
    // 1300 px: under the touch threshold for the chat (1400), over the desktop one (1200).
    s.autoCollapse(1300);
    expect(LayoutStore.getState().chatCollapsed).toBe(touch);
    s.autoCollapse(1100);
    expect(LayoutStore.getState().sidebarCollapsed).toBe(touch);
  });
});
