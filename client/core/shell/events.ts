// Subscriptions to events the shell emits.
import { invoke, registerCallback, unregisterCallback } from './bridge';

export interface ShellEvent<T> {
  event: string;
  id: number;
  payload: T;
}

/** Resolves to an unsubscribe function; outside the shell or when refused, to a no-op. */
export async function listenShellEvent<T = unknown>(event: string, handler: (e: ShellEvent<T>) => void): Promise<() => void> {
  let callbackId: number;
  try {
    callbackId = registerCallback((raw) => handler(raw as ShellEvent<T>));
  } catch {
    return () => undefined;
  }
  try {
    const eventId = await invoke<number>('plugin:event|listen', { event, target: { kind: 'Any' }, handler: callbackId });
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      unregisterCallback(callbackId);
      invoke('plugin:event|unlisten', { event, eventId }).catch(() => undefined);
    };
  } catch {
    unregisterCallback(callbackId);
    return () => undefined;
  }
}
