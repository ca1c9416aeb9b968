// Shown toasts: at most three, each expiring after its time to live.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { onAppEvent, type ToastKind, type ToastRequest } from '../events/appEvents';

export interface Toast {
  id: number;
  kind: ToastKind;
  message: string;
  expiresAt: number;
}

export const DEFAULT_TOAST_TTL_MS = 4000;
export const MAX_TOASTS = 3;
export const TOAST_SWEEP_MS = 250;

export interface ToastState {
  toasts: Toast[];
  push(request: ToastRequest): void;
  dismiss(id: number): void;
  clear(): void;
}

const KINDS: readonly ToastKind[] = ['success', 'info', 'warn', 'error'];

export function createToastStore(now: () => number = Date.now): StoreApi<ToastState> {
  let nextId = 1;
  let sweeper: ReturnType<typeof setInterval> | null = null;

  return createStore<ToastState>()((set, get) => {
    function sweep(): void {
      const t = now();
      const left = get().toasts.filter((x) => x.expiresAt > t);
      if (left.length !== get().toasts.length) set({ toasts: left });
      if (left.length === 0) stopSweep();
    }
    function startSweep(): void {
      if (!sweeper) sweeper = setInterval(sweep, TOAST_SWEEP_MS);
    }
    function stopSweep(): void {
      if (sweeper) clearInterval(sweeper);
      sweeper = null;
    }
    return {
      toasts: [],
      push(request) {
        if (!request || typeof request.message !== 'string') return;
        const ttl = typeof request.ttl === 'number' && request.ttl > 0 ? request.ttl : DEFAULT_TOAST_TTL_MS;
        const kind = KINDS.includes(request.kind) ? request.kind : 'info';
        const toast: Toast = { id: nextId++, kind, message: request.message, expiresAt: now() + ttl };
        set({ toasts: [...get().toasts, toast].slice(-MAX_TOASTS) });
        startSweep();
      },
      dismiss(id) {
        set({ toasts: get().toasts.filter((t) => t.id !== id) });
        if (get().toasts.length === 0) stopSweep();
      },
      clear() {
        set({ toasts: [] });
        stopSweep();
      },
    };
  });
}

export const ToastStore = createToastStore();

/** Collects "veko:toast" requests from start-up on, before any host is drawn. */
export function listenForToasts(store: StoreApi<ToastState> = ToastStore): () => void {
  return onAppEvent('veko:toast', (req) => store.getState().push(req));
}
