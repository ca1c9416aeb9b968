// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { InstrumentIndex } from './instrumentIndex';
import { PaletteView, type PaletteDeps } from './PaletteView';
import { createCommandPaletteStore, type RecentCommand } from './store';
import type { PaletteContext } from './types';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement;

function setup({ recents = [] as unknown[], failing = false } = {}) {
  const calls: unknown[][] = [];
  const ctx = new Proxy({} as PaletteContext, {
    get: (_t, name: string) => (...args: unknown[]) => {
      calls.push([name, ...args]);
      if (failing) throw new Error('boom');
    },
  });
  const store = createCommandPaletteStore({ load: () => recents, save: () => undefined, now: () => 5000 });
  const instruments = new InstrumentIndex();
  instruments.add([{ symbol: 'NVDA', name: 'NVIDIA Corporation', type: 'STOCK' }]);
  const tracked: unknown[][] = [];
  const deps: PaletteDeps = {
    store,
    ctx,
    env: { instruments, workspaces: () => [], widgets: () => [], panels: () => [] },
    track: (name, params) => void tracked.push([name, params]),
    modifier: 'Ctrl',
  };
  return { calls, store, tracked, deps };
}

async function mount(deps: PaletteDeps, text = '') {
  deps.store.getState().openPalette(text);
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  await act(async () => root!.render(<PaletteView deps={deps} />));
}

const input = () => host.querySelector<HTMLInputElement>('[data-onboarding="cmdk-input"]')!;
const labels = () => [...host.querySelectorAll('[role="option"] .vp-label')].map((e) => e.textContent);
const selected = () => host.querySelector('[role="option"][aria-selected="true"] .vp-label')?.textContent;
async function press(key: string, init: KeyboardEventInit = {}) {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true, ...init });
  await act(async () => input().dispatchEvent(e));
  return e;
}
async function type(value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(input(), value);
    input().dispatchEvent(new Event('input', { bubbles: true }));
  });
}

afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
});

describe('keyboard', () => {
  it('arrows move within bounds, Enter runs the selected item, remembers it under its text and closes', async () => {
    const { deps, calls, store, tracked } = setup();
    await mount(deps);
    expect(document.activeElement).toBe(input());
    await type('nvda');
    expect(labels().slice(0, 2)).toEqual(['Open NVDA', 'NVDA FA']);
    expect(selected()).toBe('Open NVDA');
    await press('ArrowUp');
    expect(selected()).toBe('Open NVDA');
    await press('ArrowDown');
    await press('ArrowDown');
    expect(selected()).toBe('NVDA DES');
    for (let i = 0; i < 20; i++) await press('ArrowDown');
    expect(selected()).toBe(labels().at(-1));
    expect(input().getAttribute('aria-activedescendant')).toBe(host.querySelector('[aria-selected="true"]')!.id);

    // A new text starts the selection over.
    await type('nvd');
    await type('nvda');
    expect(selected()).toBe('Open NVDA');
    await press('ArrowDown');
    await press('Enter');
    expect(calls).toEqual([['openAsset', { symbol: 'NVDA', name: 'NVDA', type: 'STOCK' }, 'fundamentals']]);
    expect(tracked).toEqual([['command_palette_executed', { kind: 'asset', id: 'asset:NVDA:fundamentals' }]]);
    expect(store.getState().recents).toEqual([
      { id: 'asset:NVDA:fundamentals', label: 'NVDA FA', hint: 'Open NVDA → fundamentals', kind: 'asset', query: 'nvda', executedAt: 5000 },
    ]);
    expect([store.getState().open, store.getState().query]).toEqual([false, '']);
  });

  it('Tab completes the first word of the selected label; Enter on a command that needs arguments completes it', async () => {
    const { deps, calls, store } = setup();
    await mount(deps, '/comp');
    expect(selected()).toBe('/compare <A> <B> [<C>...]');
    await press('Tab');
    expect(input().value).toBe('/compare');
    await type('/compare aapl');
    expect(labels()).toEqual(['/compare <A> <B> [<C>...]']);
    await press('Enter');
    expect(input().value).toBe('/compare ');
    expect(store.getState().open).toBe(true);
    expect(calls).toEqual([]);
  });

  it('Escape closes only the palette: the window-wide keys never see it', async () => {
    const { deps, store } = setup();
    const onWindow = vi.fn();
    window.addEventListener('keydown', onWindow);
    await mount(deps, 'aapl');
    await press('Escape');
    window.removeEventListener('keydown', onWindow);
    expect(store.getState().open).toBe(false);
    expect(onWindow).not.toHaveBeenCalled();
  });

  it('a failing action still closes the palette and is remembered', async () => {
    const { deps, store } = setup({ failing: true });
    vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    await mount(deps, 'dash');
    await press('Enter');
    expect(store.getState().open).toBe(false);
    expect(store.getState().recents[0].id).toBe('global:dashboard');
  });
});

describe('recent commands', () => {
  const recent = (id: string, query: string, label = id): RecentCommand => ({ id, label, hint: 'h', kind: 'asset', query, executedAt: 1 });

  it('the empty text lists Recent then Suggestions; the selection runs through both; a recent runs again from its text', async () => {
    const { deps, calls, store } = setup({ recents: [recent('asset:MSFT:chart', 'msft', 'MSFT CHART'), recent('global:gone', 'zzzz qqqq yyyy xxxx')] });
    await mount(deps);
    const groups = [...host.querySelectorAll('[role="group"]')].map((g) => document.getElementById(g.getAttribute('aria-labelledby')!)!.textContent);
    expect(groups).toEqual(['Recent', 'Suggestions']);
    expect(labels().slice(0, 3)).toEqual(['MSFT CHART', 'global:gone', 'Open Dashboard']);
    expect(host.querySelector('[role="option"] .vp-kind')!.textContent).toBe('asset');
    await press('Enter');
    expect(calls).toEqual([['openAsset', { symbol: 'MSFT', name: 'MSFT', type: 'STOCK' }, 'chart']]);
    // Still found by its own text next time, and on top.
    expect(store.getState().recents.map((r) => [r.id, r.query])).toEqual([
      ['asset:MSFT:chart', 'msft'],
      ['global:gone', 'zzzz qqqq yyyy xxxx'],
    ]);
  });

  it('a recent whose text gives nothing only closes; the pointer selects the row under it', async () => {
    const { deps, calls, store } = setup({ recents: [recent('asset:MSFT:chart', 'msft'), recent('global:gone', 'zzzz qqqq yyyy xxxx')] });
    await mount(deps);
    const second = host.querySelectorAll<HTMLElement>('[role="option"]')[1];
    await act(async () => second.dispatchEvent(new MouseEvent('mousemove', { bubbles: true })));
    expect(selected()).toBe('global:gone');
    await press('Enter');
    expect(calls).toEqual([]);
    expect(store.getState().open).toBe(false);
  });
});

describe('quick actions', () => {
  it('an alert shows its preview alone and Enter opens the composer prefilled', async () => {
    const { deps, store, tracked } = setup();
    const opened = vi.fn();
    window.addEventListener('veko:open-alert-composer', (e) => opened((e as CustomEvent).detail), { once: true });
    await mount(deps, '/alert tsla > 250 breakout');
    expect(labels()).toEqual(['Set alert TSLA > 250 — breakout']);
    expect(host.textContent).toContain('Press Enter to run');
    await press('Enter');
    expect(opened).toHaveBeenCalledWith({ symbol: 'TSLA', operator: 'GT', threshold: 250, message: 'breakout' });
    expect(tracked).toEqual([['slash_command_executed', { kind: 'alert' }]]);
    expect(store.getState().open).toBe(false);
  });

  it('help shows the cheat sheet and Enter keeps the palette open', async () => {
    const { deps, store } = setup();
    await mount(deps, '/');
    expect(labels()).toEqual(['Slash commands']);
    expect(host.querySelectorAll('[data-testid="palette-help"] dt')).toHaveLength(6);
    await press('Enter');
    expect(store.getState().open).toBe(true);
    await type('/zzz');
    expect(host.textContent).toContain('No matches.');
    expect(input().getAttribute('aria-expanded')).toBe('false');
  });
});
