// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { setLanguageOverride } from '../../../core/i18n';
import { AsOfStamp, type AsOfStampProps } from './AsOfStamp';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const NOW = Date.UTC(2026, 2, 10, 14, 30, 0);
let root: Root;
let el: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(NOW);
  el = document.body.appendChild(document.createElement('div'));
  root = createRoot(el);
});
afterEach(() => {
  act(() => root.unmount());
  el.remove();
  setLanguageOverride('auto');
  vi.useRealTimers();
});

const render = (props: AsOfStampProps) => act(() => root.render(<AsOfStamp {...props} />));
const stamp = () => el.querySelector<HTMLElement>('.vd-asof');

describe('as-of stamp', () => {
  it.each([[null], [undefined], ['not a time']])('shows nothing for %j', (time) => {
    render({ time });
    expect(el.innerHTML).toBe('');
  });

  it.each([
    [60_000, true, 'fresh'],
    [5 * 60_000, true, 'ok'],
    [20 * 60_000, true, 'stale'],
    [20 * 60_000, false, 'ok'],
  ])('%d ms old with staleness %s shows a %s dot', (age, showStaleness, want) => {
    render({ time: NOW - age, showStaleness });
    expect(stamp()!.dataset.freshness).toBe(want);
  });

  it('shows the clock time, the tag when closed, and the age in the tooltip, in both languages', () => {
    render({ time: new Date(NOW - 90_000).toISOString(), marketClosed: true, timeZone: 'UTC' });
    expect(stamp()!.querySelector('time')!.textContent).toBe('14:28:30 UTC');
    expect(stamp()!.title).toBe('Updated 2m ago');
    expect(stamp()!.textContent).toContain('Market closed');
    act(() => setLanguageOverride('es'));
    expect(stamp()!.title).toBe('Actualizado hace 2 m');
    expect(stamp()!.textContent).toContain('Mercado cerrado');
  });

  it('re-evaluates its age every 30 seconds and stops when removed', () => {
    render({ time: NOW - 100_000 });
    expect(stamp()!.dataset.freshness).toBe('fresh');
    act(() => vi.advanceTimersByTime(29_999));
    expect(stamp()!.dataset.freshness).toBe('fresh');
    act(() => vi.advanceTimersByTime(1));
    expect(stamp()!.dataset.freshness).toBe('ok');
    expect(stamp()!.title).toBe('Updated 2m ago');
    act(() => root.unmount());
    expect(vi.getTimerCount()).toBe(0);
    root = createRoot(el);
  });
});
