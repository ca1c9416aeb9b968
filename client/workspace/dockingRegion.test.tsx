// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { describe, expect, it, vi } from 'vitest';
import { LayoutStore } from './layoutStore';
import { runLayoutShortcut } from './layoutShortcuts';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

// The docking component's code cannot be loaded (a broken or missing chunk).
vi.mock('./dockingArea', () => {
  throw new Error('chunk failed');
});
vi.spyOn(console, 'error').mockImplementation(() => {});

describe('docking region whose docking component failed to load', () => {
  it('keeps the show buttons, and Ctrl+B / Ctrl+J still hide and show the side columns', async () => {
    const { DockingRegion } = await import('./DockingRegion');
    const host = document.body.appendChild(document.createElement('div'));
    const root = createRoot(host);
    await act(async () => root.render(<DockingRegion />));
    await act(async () => void (await new Promise((r) => setTimeout(r, 0))));
    expect(host.querySelector('[role="alert"]')).not.toBeNull();

    const key = (k: string) => ({ key: k, ctrlKey: true, metaKey: false, shiftKey: false, altKey: false });
    act(() => void runLayoutShortcut(key('b')));
    act(() => void runLayoutShortcut(key('j')));
    const labels = () => [...host.querySelectorAll('button.vk-show-column')].map((b) => b.getAttribute('aria-label'));
    expect(labels()).toEqual(['Show Explorer (Ctrl+B)', 'Show AI Activity', 'Show Chat (Ctrl+J)']);

    act(() => (host.querySelector('button[aria-label="Show Explorer (Ctrl+B)"]') as HTMLButtonElement).click());
    expect(LayoutStore.getState().sidebarCollapsed).toBe(false);
    expect(labels()).toEqual(['Show AI Activity', 'Show Chat (Ctrl+J)']);
    act(() => root.unmount());
  });
});
