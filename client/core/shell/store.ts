// The key-value store file kept by the shell ("session.json").
import { hasBridge, invoke } from './bridge';

export const STORE_FILE = 'session.json';
export const STORE_OPEN_TIMEOUT_MS = 3000;

const STALE = /resource id \d+ is invalid/i;

export function isStaleHandleError(e: unknown): boolean {
  return e instanceof Error ? STALE.test(e.message) : STALE.test(String(e));
}

/** Thrown instead of a stale-handle error: the store is to be treated as unavailable. */
export class StoreUnavailableError extends Error {
  override name = 'StoreUnavailableError';
}

export interface KeyValueStore {
  readonly rid: number;
  get(key: string): Promise<string | null>;
  /** Sets the value and saves the file. */
  set(key: string, value: string): Promise<void>;
  /** Removes the key and saves the file; true when a key was removed. */
  delete(key: string): Promise<boolean>;
  /** The name the shell set a damaged file aside under when it loaded it, else null. */
  setAside(): Promise<string | null>;
}

async function guarded<T>(op: Promise<T>): Promise<T> {
  try {
    return await op;
  } catch (e) {
    if (isStaleHandleError(e)) throw new StoreUnavailableError(e instanceof Error ? e.message : String(e));
    throw e;
  }
}

function wrap(rid: number): KeyValueStore {
  return {
    rid,
    async get(key) {
      const r = await guarded(invoke<unknown>('plugin:store|get', { rid, key }));
      // The shell answers [value, exists].
      const [value, exists] = Array.isArray(r) ? r : [r, r !== null && r !== undefined];
      return exists && typeof value === 'string' ? value : null;
    },
    async set(key, value) {
      await guarded(invoke('plugin:store|set', { rid, key, value }));
      await guarded(invoke('plugin:store|save', { rid }));
    },
    async delete(key) {
      const removed = await guarded(invoke<boolean>('plugin:store|delete', { rid, key }));
      await guarded(invoke('plugin:store|save', { rid }));
      return removed === true;
    },
    async setAside() {
      try {
        const r = await invoke<{ keptAs?: unknown } | null>('plugin:store|damaged', { rid });
        return r && typeof r.keptAs === 'string' ? r.keptAs : null;
      } catch {
        return null; // a shell without the command never sets files aside unannounced
      }
    },
  };
}

export type OpenOutcome =
  | { kind: 'loaded'; store: KeyValueStore }
  | { kind: 'timeout' }
  | { kind: 'failed'; error: Error }
  | { kind: 'no-shell' };

/** Opens the store file, giving up after 3000 ms; a handle that arrives later is closed. */
export function openKeyValueStore(timeoutMs = STORE_OPEN_TIMEOUT_MS): Promise<OpenOutcome> {
  if (!hasBridge()) return Promise.resolve({ kind: 'no-shell' });
  return new Promise((resolve) => {
    let settled = false;
    const timer = setTimeout(() => {
      settled = true;
      resolve({ kind: 'timeout' });
    }, timeoutMs);
    invoke<number>('plugin:store|load', { path: STORE_FILE, options: { autoSave: true, defaults: {} } }).then(
      (rid) => {
        if (settled) {
          invoke('plugin:resources|close', { rid }).catch(() => undefined);
          return;
        }
        settled = true;
        clearTimeout(timer);
        resolve({ kind: 'loaded', store: wrap(rid) });
      },
      (e: unknown) => {
        if (settled) return;
        settled = true;
        clearTimeout(timer);
        resolve({ kind: 'failed', error: e instanceof Error ? e : new Error(String(e)) });
      },
    );
  });
}

let shared: Promise<OpenOutcome> | undefined;

/** The run's one attempt to open "session.json", shared by every caller. */
export function openSessionStore(): Promise<OpenOutcome> {
  shared ??= openKeyValueStore();
  return shared;
}
