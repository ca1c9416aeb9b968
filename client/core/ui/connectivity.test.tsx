// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createConnectivityStore, installOnlineWatcher } from '../connectivity';
import { setLanguageOverride } from '../i18n';
import { ConnectionBanner } from './ConnectionBanner';
import { ConnectingScreen } from './ConnectingScreen';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let root: Root;
let host: HTMLDivElement;

beforeEach(() => {
  vi.useFakeTimers();
  setLanguageOverride('en');
  host = document.createElement('div');
  document.body.append(host);
  root = createRoot(host);
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.useRealTimers();
});

/** A window stand-in whose online flag the test flips, firing the browser events. */
function network(initial: boolean) {
  const target = new EventTarget();
  let online = initial;
  return {
    target: target as unknown as Window,
    read: () => online,
    set(v: boolean) {
      online = v;
      target.dispatchEvent(new Event(v ? 'online' : 'offline'));
    },
  };
}

const advance = (ms: number) => act(async () => void (await vi.advanceTimersByTimeAsync(ms)));

describe('online watcher and banner', () => {
  it('never shows "Connection restored" for a network back under 1500 ms', async () => {
    const net = network(true);
    const store = createConnectivityStore(true);
    installOnlineWatcher(net.target, net.read, store);
    act(() => root.render(<ConnectionBanner connectivity={store} />));
    act(() => net.set(false));
    expect(host.textContent).toBe('Connection interrupted');
    act(() => net.set(true));
    await advance(1400);
    act(() => net.set(false));
    await advance(5000);
    expect(store.getState()).toMatchObject({ isOnline: false, wasOffline: false });
    expect(host.textContent).toBe('Connection interrupted');
  });

  it('shows "Connection restored" after 1500 ms online, hides it after 2500 ms and clears the flag', async () => {
    const net = network(false);
    const store = createConnectivityStore(false);
    installOnlineWatcher(net.target, net.read, store);
    act(() => root.render(<ConnectionBanner connectivity={store} />));
    act(() => net.set(true));
    await advance(1499);
    expect(host.textContent).toBe('Connection interrupted');
    await advance(1);
    expect(host.textContent).toBe('Connection restored');
    expect(store.getState().wasOffline).toBe(true);
    await advance(2500);
    expect(store.getState().wasOffline).toBe(false);
    expect(host.querySelector('.vk-banner-shown')).toBeNull();
    await advance(300);
    expect(host.textContent).toBe('');
  });

  it('leaves the store untouched when the flag does not change', () => {
    const store = createConnectivityStore(true);
    const seen = vi.fn();
    store.subscribe(seen);
    store.getState().setOnline(true);
    store.getState().setOnline(false);
    store.getState().setOnline(false);
    expect(seen).toHaveBeenCalledTimes(1);
    expect(store.getState().wasOffline).toBe(false);
  });
});

describe('connecting screen', () => {
  const button = () => host.querySelector('button');

  it('shows the offline text at once, without waiting for the stall delay', () => {
    const store = createConnectivityStore(false);
    act(() => root.render(<ConnectingScreen context="session-restore" onRetry={() => undefined} connectivity={store} />));
    expect(host.textContent).toContain('No internet connection. Check your network or VPN.');
  });

  it('switches to the unreachable text after the stall delay and disables retry while it runs', async () => {
    const store = createConnectivityStore(true);
    let finish!: () => void;
    const onRetry = vi.fn(() => new Promise<void>((r) => (finish = r)));
    act(() => root.render(<ConnectingScreen context="onboarding-check" onRetry={onRetry} connectivity={store} />));
    expect(host.textContent).toBe('Connecting…');
    await advance(11_999);
    expect(host.textContent).toBe('Connecting…');
    await advance(1);
    expect(host.textContent).toContain("Can't reach Veko's servers.");
    act(() => button()!.click());
    expect(onRetry).toHaveBeenCalledTimes(1);
    expect(button()!.disabled).toBe(true);
    expect(button()!.querySelector('.vk-spin')).not.toBeNull();
    await act(async () => finish());
    expect(host.textContent).toBe('Connecting…');
  });

  it('speaks Spanish with the Spanish override', () => {
    act(() => setLanguageOverride('es'));
    const store = createConnectivityStore(false);
    act(() => root.render(<ConnectingScreen context="session-restore" onRetry={() => undefined} connectivity={store} />));
    expect(host.textContent).toContain('Sin conexión. Revisa la red o la VPN.');
    expect(button()!.textContent).toBe('Reintentar');
    act(() => setLanguageOverride('en'));
    expect(button()!.textContent).toBe('Try again');
});
});
