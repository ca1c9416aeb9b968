// The persistent store: the shell's key-value file for the session keys, with local storage
// and an in-process map as fallbacks.
import { isStaleHandleError, openKeyValueStore, StoreUnavailableError, STORE_OPEN_TIMEOUT_MS } from '../shell/store';
import type { KeyValueStore, OpenOutcome } from '../shell/store';
import { config } from '../config';
import { showToast } from '../events/appEvents';
import { translate } from '../i18n/translate';
import { SENSITIVE_KEYS } from './keys';
import { storageGet, storageRemove, storageSet } from './localStore';

export interface PersistOptions {
  /** Opens the shell's store file (with its 3000 ms time-out); "no-shell" outside the shell. */
  open: () => Promise<OpenOutcome>;
  /** Development build served from a loopback host. */
  devLocal: boolean;
}

/** Where a written value ended up; "memory" is lost at exit. */
export type PersistOutcome = 'store' | 'local' | 'memory';

export function isLoopbackHost(host: string): boolean {
  return host === 'localhost' || host === '127.0.0.1' || host === '::1' || host === '[::1]';
}

function isStale(e: unknown): boolean {
  return e instanceof StoreUnavailableError || isStaleHandleError(e);
}

export class PersistStore {
  private readonly memory = new Map<string, string>();
  private opening: Promise<KeyValueStore | null> | null = null;
  private store: KeyValueStore | null = null;

  constructor(private readonly opts: PersistOptions) {}

  get devLocal(): boolean {
    return this.opts.devLocal;
  }

  /** Opens once per run; every caller waits for the same result. */
  private open(): Promise<KeyValueStore | null> {
    if (!this.opening) this.opening = this.doOpen();
    return this.opening;
  }

  private async doOpen(): Promise<KeyValueStore | null> {
    let outcome: OpenOutcome;
    try {
      outcome = await this.opts.open();
    } catch (e) {
      outcome = { kind: 'failed', error: e instanceof Error ? e : new Error(String(e)) };
    }
    switch (outcome.kind) {
      case 'loaded':
        console.info('[PersistStore] store loaded');
        this.store = outcome.store;
        void this.tellIfSetAside(outcome.store);
        return outcome.store;
      case 'timeout':
        console.warn(`[PersistStore] store load timed out after ${STORE_OPEN_TIMEOUT_MS} ms; using local storage`);
        return null;
      case 'failed':
        console.warn('[PersistStore] store load failed; using local storage:', outcome.error);
        return null;
      default:
        return null;
    }
  }

  /** A damaged file started the run from defaults: the user learns why they are signed out. */
  private async tellIfSetAside(store: KeyValueStore): Promise<void> {
    const keptAs = await store.setAside();
    if (!keptAs) return;
    console.warn(`[PersistStore] the store file could not be read; kept as ${keptAs}, started from defaults`);
    showToast('warn', translate('storage.setAside', { file: keptAs }));
  }

  /** The handle went stale: the rest of the run uses the fallbacks. */
  private dropHandle(): void {
    this.store = null;
    this.opening = Promise.resolve(null);
  }

  async read(key: string): Promise<string | null> {
    const store = (await this.open()) && this.store;
    const sensitive = SENSITIVE_KEYS.has(key);
    if (store) {
      try {
        const value = await store.get(key);
        if (value !== null) return value;
        return sensitive && this.devLocal ? storageGet(key) : null;
      } catch (e) {
        if (!isStale(e)) throw e;
        this.dropHandle();
      }
    }
    if (sensitive && !this.devLocal) return this.memory.get(key) ?? null;
    return storageGet(key) ?? this.memory.get(key) ?? null;
  }

  async write(key: string, value: string): Promise<PersistOutcome> {
    const store = (await this.open()) && this.store;
    const sensitive = SENSITIVE_KEYS.has(key);
    if (store) {
      try {
        await store.set(key, value);
        if (!sensitive || this.devLocal) storageSet(key, value);
        return 'store';
      } catch (e) {
        if (!isStale(e)) throw e;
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
    const store = (await this.open()) && this.store;
    if (store) {
      try {
        await store.delete(key);
      } catch (e) {
        if (!isStale(e)) throw e;
        this.dropHandle();
      }
    }
    this.memory.delete(key);
    storageRemove(key);
  }
}

function defaultDevLocal(): boolean {
  try {
    return config.DEV && typeof location !== 'undefined' && isLoopbackHost(location.hostname);
  } catch {
    return false;
  }
}

let instance: PersistStore | null = null;

export function configurePersistStore(opts: PersistOptions): PersistStore {
  instance = new PersistStore(opts);
  return instance;
}

/** The process-wide store; configured at start-up, a plain fallback-only one until then. */
export function persistStore(): PersistStore {
  if (!instance) instance = new PersistStore({ open: () => openKeyValueStore(), devLocal: defaultDevLocal() });
  return instance;
}
