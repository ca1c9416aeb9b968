// One shared one-second clock for every session display: a single timer however many views
// tick, stopped when the last one goes.
import { useSyncExternalStore } from 'react';

const listeners = new Set<() => void>();
let timer: ReturnType<typeof setInterval> | null = null;
let current = Math.floor(Date.now() / 1000) * 1000;

function tick(): void {
  current = Math.floor(Date.now() / 1000) * 1000;
  for (const l of [...listeners]) l();
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  if (!timer) {
    current = Math.floor(Date.now() / 1000) * 1000;
    timer = setInterval(tick, 1000);
  }
  return () => {
    listeners.delete(listener);
    if (listeners.size === 0 && timer) {
      clearInterval(timer);
      timer = null;
    }
  };
}

function snapshot(): number {
  // Between subscriptions nothing ticks: start from the real time, not the last tick.
  if (!timer) current = Math.floor(Date.now() / 1000) * 1000;
  return current;
}

/** The current time, whole seconds, redrawing the caller once a second. */
export function useSecondClock(): number {
  return useSyncExternalStore(subscribe, snapshot, snapshot);
}
