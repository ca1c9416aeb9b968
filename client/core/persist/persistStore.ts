// The persistent store: the shell's key-value file for the session keys, with local storage
// and an in-process map as fallbacks.
import { SENSITIVE_KEYS, STORE_FILE } from './keys';
import { storageGet, storageRemove, storageSet } from './localStore';

/** The shell's key-value store commands, as the persistent store needs them. */
export interface StoreBackend {
  load(path: string): Promise<number>;
  get(rid: number, key: string): Promise<unknown>;
  set(rid: number, key: string, value: string): Promise<void>;
  delete(rid: number, key: string): Promise<void>;
  save(rid: number): Promise<void>;
  close(rid: number): Promise<void>;
}

export interface PersistOptions {
  /** null outside the desktop shell. */
  backend: StoreBackend | null;
  /** Development build served from a loopback host. */
  devLocal: boolean;
  openTimeoutMs?: number;
}

/** Where a written value ended up; "memory" is lost at exit. */
export type PersistOutcome = 'store' | 'local' | 'memory';

export const STORE_OPEN_TIMEOUT_MS = 3000;

export function isStaleHandleError(e: unknown): boolean {
  const msg = e instanceof Error ? e.message : typeof e === 'string' ? e : '';
  return /resource id \d+ is invalid/i.test(msg);
}

export function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '127.0.0.1' || host === '::1' || host === '[::1]';
}

export class PersistStore {
  private readonly memory = new Map<string, string>();
  private opening: Promise<number | null> | null = null;
  private rid: number | null = null;

  constructor(private readonly opts: PersistOptions) {}

  get devLocal(): boolean {
    return this.opts.devLocal;
  }

  private open(): Promise<number | null> {
    if (!this.opening) this.opening = this.doOpen();
    return this.opening;
  }

  private async doOpen(): Promise<number | null> {
    const backend = this.opts.backend;
    if (!backend) return null;
    const timeoutMs = this.opts.openTimeoutMs ?? STORE_OPEN_TIMEOUT_MS;
    let timedOut = false;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const loading = backend.load(STORE_FILE).then((rid) => {
      // A handle that arrives after we gave up is released, not kept.
      if (timedOut) backend.close(rid).catch(() => {});
      return rid;
    });
    const timeout = new Promise<'timeout'>((resolve) => {
      timer = setTimeout(() => resolve('timeout'), timeoutMs);
    });
    try {
      const result = await Promise.race([loading, timeout]);
      if (result === 'timeout') {
        timedOut = true;
        loading.catch(() => {});
        console.warn(`[PersistStore] store load timed out after ${timeoutMs} ms; using local storage`);
        return null;
      }
      this.rid = result;
      console.info('[PersistStore] store loaded');
      return result;
    } catch (e) {
      console.warn('[PersistStore] store load failed; using local storage:', e);
      return null;
    } finally {
      clearTimeout(timer);
    }
  }

  /** The handle went stale: the rest of the run uses the fallbacks. */
  private dropHandle(): void {
    this.rid = null;
    this.opening = Promise.resolve(null);
  }

  async read(key: string): Promise<string | null> {
    const rid = await this.open();
    const sensitive = SENSITIVE_KEYS.has(key);
    if (rid !== null && this.rid === rid) {
      try {
        const value = unwrapGet(await this.opts.backend!.get(rid, key));
        if (value !== null) return value;
        return sensitive && this.devLocal ? storageGet(key) : null;
      } catch (e) {
        if (!isStaleHandleError(e)) throw e;
        this.dropHandle();
      }
    }
    if (sensitive && !this.devLocal) return this.memory.get(key) ?? null;
    return storageGet(key) ?? this.memory.get(key) ?? null;
  }

  async write(key: string, value: string): Promise<PersistOutcome> {
    const rid = await this.open();
    const sensitive = SENSITIVE_KEYS.has(key);
    if (rid !== null && this.rid === rid) {
      try {
        const backend = this.opts.backend!;
        await backend.set(rid, key, value);
        await backend.save(rid);
        if (!sensitive || this.devLocal) storageSet(key, value);
        return 'store';
      } catch (e) {
        if (!isStaleHandleError(e)) throw e;
        this.dropHandle();
      }
    }
    if (sensitive && !this.devLocal) {
      this.memory.set(key, value);
      return 'memory';
    }
    if (storageSet(key, value)) return 'local';
    // Local storage refused it (full or blocked): keep it for this run at least.
    this.memory.set(key, value);
    return 'memory';
  }

  async remove(key: string): Promise<void> {
    const rid = await this.open();
    if (rid !== null && this.rid === rid) {
      try {
        const backend = this.opts.backend!;
        await backend.delete(rid, key);
        await backend.save(rid);
      } catch (e) {
        if (!isStaleHandleError(e)) throw e;
        this.dropHandle();
      }
    }
    this.memory.delete(key);
    storageRemove(key);
  }
}

/** The store's get answers a value with an "exists" flag; accept a bare value too. */
function unwrapGet(answer: unknown): string | null {
  let value = answer;
  if (Array.isArray(answer)) {
    if (answer.length >= 2 && answer[1] === false) return null;
    value = answer[0];
  }
  return typeof value === 'string' ? value : null;
}

let instance: PersistStore | null = null;

export function configurePersistStore(opts: PersistOptions): PersistStore {
  instance = new PersistStore(opts);
  return instance;
}

/** The process-wide store; configured at start-up, a plain fallback-only one until then. */
export function persistStore(): PersistStore {
  if (!instance) instance = new PersistStore({ backend: null, devLocal: false });
  return instance;
}
