// The fake backend, storage and clock the chat store's tests share.
import { vi } from 'vitest';
import { createChatStore, type ChatApi, type ChatDeps, type StreamEvent } from '../chatStore';
import type { AssetRef, Attachment } from '../types';

export interface Stream {
  path: string;
  body: Record<string, unknown>;
  emit(type: string, data: unknown): void;
  fail(e: unknown): void;
  end(): void;
  aborted: boolean;
}

export class MemoryStorage {
  map = new Map<string, string>();
  failWhenLongerThan = Infinity;
  accept: (k: string, v: string) => boolean = () => true;
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (v.length > this.failWhenLongerThan || !this.accept(k, v)) throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
}

export function fakeApi() {
  const streams: Stream[] = [];
  const calls: Array<{ method: string; path: string; body?: unknown }> = [];
  const routes: Record<string, (body?: unknown) => unknown> = {
    'POST /conversations': () => ({ id: 'conv-1' }),
  };
  const answer = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    const route = routes[`${method} ${path}`];
    if (!route) throw new Error(`${method} ${path}: 404`);
    return route(body);
  };
  const api: ChatApi = {
    get: (p) => answer('GET', p) as never,
    post: (p, b) => answer('POST', p, b) as never,
    delete: (p, o) => answer('DELETE', p, o?.body) as never,
    upload: (p, form) => answer('UPLOAD', p, form) as never,
    streamSSE(path, body, onEvent, onError, onEnd) {
      const s: Stream = {
        path,
        body: body as Record<string, unknown>,
        aborted: false,
        emit(type, data) {
          if (!s.aborted) onEvent({ type, data: typeof data === 'string' ? data : JSON.stringify(data) } as StreamEvent);
        },
        fail: (e) => !s.aborted && onError?.(e),
        end: () => !s.aborted && onEnd?.(),
      };
      streams.push(s);
      return { abort: () => (s.aborted = true) };
    },
  };
  return { api, streams, calls, routes };
}

export const AAPL: AssetRef = { symbol: 'AAPL', name: 'Apple', type: 'STOCK' };
export const BTC: AssetRef = { symbol: 'BTC', name: 'Bitcoin', type: 'CRYPTO' };

const T0 = 1_700_000_000_000;
/** The store's clock; tests move it forward. */
export const clock = { now: T0 };
export function resetClock(): void {
  clock.now = T0;
}
export function setup(extra: Partial<ChatDeps> = {}) {
  const f = fakeApi();
  const storage = new MemoryStorage();
  const track = vi.fn();
  const store = createChatStore({ api: f.api, storage, now: () => clock.now, track, ...extra });
  return { ...f, storage, track, store, s: () => store.getState() };
}

export const flush = () => new Promise((r) => setTimeout(r, 0));

export function att(id: string, status: Attachment['status']): Attachment {
  return {
    id,
    filename: `${id}.pdf`,
    mimeType: 'application/pdf',
    sizeBytes: 10,
    status,
    pageCount: 3,
    errorMessage: null,
    createdAt: '',
    expiresAt: '',
  };
}
