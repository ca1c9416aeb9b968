// Keyed storage that never throws: a store keeps working on a browser that refuses or has
// filled its storage, and a full storage reaches whoever reports it instead of vanishing.
import { isQuotaError } from '../../core/persist/localStore';

export type KeyValue = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

/** `full`: the storage refused for lack of room (and `onFull` heard of it). */
export type WriteOutcome = 'saved' | 'full' | 'failed';

export interface SafeStorage {
  read(key: string): string | null;
  /** The parsed value; undefined when absent or not JSON. */
  readJson(key: string): unknown;
  write(key: string, value: string): WriteOutcome;
  remove(...keys: string[]): void;
}

export interface SafeStorageOptions {
  /** Told of each write refused for lack of room, with the key it could not keep. */
  onFull?: (key: string) => void;
}

export function createSafeStorage(storage: KeyValue | null | undefined, options: SafeStorageOptions = {}): SafeStorage {
  const read = (key: string): string | null => {
    try {
      return storage?.getItem(key) ?? null;
    } catch {
      return null;
    }
  };
  return {
    read,
    readJson(key) {
      const raw = read(key);
      if (raw === null) return undefined;
      try {
        return JSON.parse(raw);
      } catch {
        return undefined;
      }
    },
    write(key, value) {
      if (!storage) return 'failed';
      try {
        storage.setItem(key, value);
        return 'saved';
      } catch (e) {
        if (!isQuotaError(e)) return 'failed';
        options.onFull?.(key);
        return 'full';
      }
    },
    remove(...keys) {
      for (const key of keys) {
        try {
          storage?.removeItem(key);
        } catch {
          // nothing to keep
        }
      }
    },
  };
}
