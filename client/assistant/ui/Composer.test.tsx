// @vitest-environment jsdom
import { act, Profiler } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { api } from '../../core/api';
import { chatStore } from '../instance';
import { Composer } from './Composer';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root | null = null;
let host: HTMLElement;

async function mount() {
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
  const tabId = chatStore.getState().activeTab().id;
  await act(async () => root!.render(<Composer tabId={tabId} onFocusChange={() => {}} />));
}
const toggle = () => host.querySelector<HTMLButtonElement>('[aria-label="Add assets to analyze"]')!;
const picker = () => host.querySelector<HTMLElement>('[data-testid="asset-picker"]');
const pickerInput = () => picker()!.querySelector('input')!;
const message = () => host.querySelector<HTMLTextAreaElement>('[aria-label="Message"]')!;

/** A real press: pointerdown and mousedown on the target and, as a later event, its click. */
async function press(el: HTMLElement) {
  await act(async () => {
    el.dispatchEvent(new Event('pointerdown', { bubbles: true }));
    el.dispatchEvent(new MouseEvent('mousedown', { bubbles: true }));
  });
  await act(async () => el.click());
}
async function typeInto(el: HTMLInputElement | HTMLTextAreaElement, value: string) {
  await act(async () => {
    Object.getOwnPropertyDescriptor(Object.getPrototypeOf(el), 'value')!.set!.call(el, value);
    el.dispatchEvent(new Event('input', { bubbles: true }));
  });
}
const wait = (ms: number) => act(async () => vi.advanceTimersByTime(ms));

beforeEach(() => vi.useFakeTimers());
afterEach(async () => {
  await act(async () => root?.unmount());
  root = null;
  document.body.innerHTML = '';
  vi.restoreAllMocks();
  vi.useRealTimers();
});

describe('asset picker', () => {
  it('opens and closes from its toggle, closes on outside presses only', async () => {
    await mount();
    await press(toggle());
    expect(picker()).not.toBeNull();
    await press(pickerInput());
    expect(picker()).not.toBeNull();
    await press(toggle());
    expect(picker()).toBeNull();

    await press(toggle());
    const outside = document.createElement('button');
    document.body.append(outside);
    await press(outside);
    expect(picker()).toBeNull();
  });

  it('takes focus once after opening and leaves it where the user puts it', async () => {
    await mount();
    await press(toggle());
    await wait(60);
    expect(document.activeElement).toBe(pickerInput());

    await act(async () => message().focus());
    // Typing redraws the composer, which hands the picker a new close callback each time.
    await typeInto(message(), 'hello');
    await typeInto(message(), 'hello there');
    await wait(200);
    expect(document.activeElement).toBe(message());
    expect(picker()).not.toBeNull();
  });

  it('shows "No results" only after the search for the current term has answered', async () => {
    let answer: (v: unknown) => void = () => {};
    const get = vi.spyOn(api, 'get').mockImplementation(() => new Promise((resolve) => (answer = resolve)) as never);
    await mount();
    await press(toggle());
    const text = () => picker()!.textContent ?? '';

    await typeInto(pickerInput(), 'zz');
    expect(text()).not.toContain('No results');
    expect(text()).toContain('Searching');
    await wait(299);
    expect(get).not.toHaveBeenCalled();
    expect(text()).not.toContain('No results');
    await wait(1);
    expect(get).toHaveBeenCalledWith('/assets/search?q=zz&limit=8');
    expect(text()).toContain('Searching');
    await act(async () => answer([]));
    expect(text()).toContain('No results');

    // A new term hides the previous term's answer until its own arrives.
    await typeInto(pickerInput(), 'zzq');
    expect(text()).not.toContain('No results');
    await wait(300);
    await act(async () => answer([{ symbol: 'ZZQ', name: 'Zed Q', type: 'STOCK' }]));
    expect(text()).toContain('ZZQ');
    expect(text()).toContain('STK');
  });
});

describe('rotating placeholder', () => {
  it('types the prompts into the idle field without redrawing the composer, and gives way to the plain text on focus', async () => {
    host = document.createElement('div');
    document.body.append(host);
    root = createRoot(host);
    const tabId = chatStore.getState().activeTab().id;
    let commits = 0;
    await act(async () =>
      root!.render(
        <Profiler id="composer" onRender={() => void commits++}>
          <Composer tabId={tabId} onFocusChange={() => {}} />
        </Profiler>,
      ),
    );
    expect(message().placeholder).toBe('Ask about any asset…');
    const before = commits;
    await wait(600);
    expect(message().placeholder).toBe('A');
    await wait(60 * 6);
    expect(message().placeholder.length).toBeGreaterThan(3);
    expect('Ask about AAPL earnings…'.startsWith(message().placeholder)).toBe(true);
    expect(commits).toBe(before);

    await act(async () => message().focus());
    expect(message().placeholder).toBe('Ask about any asset…');
    const typed = message().placeholder;
    await wait(2000);
    expect(message().placeholder).toBe(typed);
  });
});
