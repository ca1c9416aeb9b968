// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../core/api';
import { sendAppEvent } from '../../core/events/appEvents';
import { registerTexts } from '../../core/i18n';
import { AssetStore } from '../../watchlists';
import { openAsset } from './actions';
import { Explorer } from './Explorer';
import { SEARCH_DEBOUNCE_MS } from './SearchSection';
import { explorerTexts } from './texts';

vi.mock('./actions', async (importOriginal) => ({ ...(await importOriginal<typeof import('./actions')>()), openAsset: vi.fn() }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;
registerTexts('explorer', explorerTexts);

const RESULTS = ['NVDA', 'NVDS', 'NVDL'].map((symbol) => ({ symbol, name: `${symbol} Inc.`, type: 'stock' }));

let root: Root;
let el: HTMLElement;

beforeEach(async () => {
  vi.useFakeTimers();
  vi.spyOn(api, 'get').mockImplementation(async (path: string) => (path.startsWith('/assets/search') ? { results: RESULTS } : {}) as never);
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  await act(async () => root.render(<Explorer />));
});
afterEach(async () => {
  await act(async () => root.unmount());
  AssetStore.getState().clearSearch();
  document.body.innerHTML = '';
  vi.mocked(openAsset).mockClear();
  vi.restoreAllMocks();
  vi.useRealTimers();
});

const box = () => el.querySelector<HTMLInputElement>('[role="combobox"]')!;
const highlighted = () => el.querySelector<HTMLElement>('[role="option"][aria-selected="true"]');

/** Ctrl+F, then the text typed into the box. */
async function typeSearch(text: string) {
  await act(async () => sendAppEvent('veko:focus-search'));
  await act(async () => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')!.set!.call(box(), text);
    box().dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const resultsArrive = () => act(() => vi.advanceTimersByTimeAsync(SEARCH_DEBOUNCE_MS));

async function press(key: string) {
  const e = new KeyboardEvent('keydown', { key, bubbles: true, cancelable: true });
  await act(async () => box().dispatchEvent(e));
  return e;
}

describe('the Explorer search by keyboard', () => {
  it.each<[string, string[], string]>([
    ['down highlights the first', ['ArrowDown'], 'NVDA'],
    ['down twice, the second', ['ArrowDown', 'ArrowDown'], 'NVDS'],
    ['up from nothing, the last', ['ArrowUp'], 'NVDL'],
    ['up from the first wraps to the last', ['ArrowDown', 'ArrowUp'], 'NVDL'],
    ['down from the last wraps to the first', ['ArrowUp', 'ArrowDown'], 'NVDA'],
  ])('%s; Enter opens it as a click on its row does', async (_name, keys, symbol) => {
    await typeSearch('nvda');
    await resultsArrive();
    expect(box().getAttribute('aria-expanded')).toBe('true');
    for (const key of keys) expect((await press(key)).defaultPrevented).toBe(true);

    const option = highlighted()!;
    expect(option.dataset.symbol).toBe(symbol);
    expect(el.querySelectorAll('[aria-selected="true"]')).toHaveLength(1);
    expect(box().getAttribute('aria-activedescendant')).toBe(option.id);
    expect(option.closest('[role="listbox"]')!.id).toBe(box().getAttribute('aria-controls'));
    expect(document.activeElement).toBe(box());

    await press('Enter');
    await act(async () => option.click());
    const [byKey, byClick] = vi.mocked(openAsset).mock.calls;
    expect(byKey).toEqual([expect.objectContaining({ symbol, type: 'STOCK' })]);
    expect(byKey).toEqual(byClick);
  });

  it('down pressed before the results arrive highlights the first once they do', async () => {
    await typeSearch('nvda');
    await press('ArrowDown');
    expect(box().getAttribute('aria-activedescendant')).toBeNull();
    await resultsArrive();
    expect(highlighted()?.dataset.symbol).toBe('NVDA');
    expect(box().getAttribute('aria-activedescendant')).toBe(highlighted()!.id);
  });

  it('Escape clears the search and keeps the focus in the box', async () => {
    await typeSearch('nvda');
    await resultsArrive();
    await press('ArrowDown');
    await press('Escape');
    expect(box().value).toBe('');
    expect(box().getAttribute('aria-expanded')).toBe('false');
    expect(box().getAttribute('aria-activedescendant')).toBeNull();
    expect(el.querySelector('[role="listbox"]')).toBeNull();
    expect(document.activeElement).toBe(box());
    expect(openAsset).not.toHaveBeenCalled();
  });
});
