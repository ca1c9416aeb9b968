// @vitest-environment jsdom
// Touch mode widens the gaps between widgets and the grid's inner margin.
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
vi.mock('../widgets', () => ({ widgetLoaders: {} }));

afterEach(() => {
  vi.resetModules();
  vi.doUnmock('../../../core/platform');
});

async function firstTwo(isTouch: boolean) {
  vi.doMock('../../../core/platform', async (original) => ({
    ...(await original<typeof import('../../../core/platform')>()),
    flags: { isTouch },
  }));
  const { DashboardGrid } = await import('./DashboardGrid');
  const host = document.body.appendChild(document.createElement('div'));
  const root = createRoot(host);
  await act(async () => root.render(<DashboardGrid />));
  // macro-dashboard at row 0, indices below it (row 8): their offsets show margin and gap.
  const at = (id: string) => host.querySelector<HTMLElement>(`[data-widget-id="${id}"]`)!.style.transform;
  const out = [at('macro-dashboard'), at('indices')];
  act(() => root.unmount());
  host.remove();
  return out;
}

describe('grid spacing', { timeout: 30_000 }, () => {
  it.each([
    // 8 rows of 28 px plus 8 gaps below the inner margin
    [false, ['translate(6px,4px)', `translate(6px,${4 + 8 * 28 + 8 * 4}px)`]],
    [true, ['translate(8px,6px)', `translate(8px,${6 + 8 * 28 + 8 * 6}px)`]],
  ])('touch mode %s', async (touch, want) => {
    expect((await firstTwo(touch)).map((t) => t.replace(/\s/g, ''))).toEqual(want);
  });
});
