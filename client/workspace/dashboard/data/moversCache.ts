// Movers answers are shared by several widgets and survive a restart for a minute; when the
// backend cannot be reached, an answer up to 15 minutes old is better than an error.
import { createSafeStorage, type KeyValue } from '../../../shared/storage/safeStorage';

export const MOVERS_FRESH_MS = 60_000;
export const MOVERS_FALLBACK_MS = 15 * 60_000;
export const MOVERS_KEY_PREFIX = 'veko:movers-cache:';

interface Entry {
  data: unknown;
  storedAt: number;
}

export interface MoversCacheDeps {
  storage: KeyValue | null;
  now: () => number;
}

function isEntry(v: unknown): v is Entry {
  return !!v && typeof v === 'object' && 'data' in v && typeof (v as Entry).storedAt === 'number' && Number.isFinite((v as Entry).storedAt);
}

export function createMoversCache(deps: MoversCacheDeps) {
  const memory = new Map<string, Entry>();
  // A full or refused storage only costs the restart reuse, so nothing is reported.
  const disk = createSafeStorage(deps.storage);

  const stored = (path: string): Entry | null => {
    const v = disk.readJson(MOVERS_KEY_PREFIX + path);
    return isEntry(v) ? v : null;
  };

  const within = (e: Entry | null | undefined, ms: number): e is Entry => !!e && deps.now() - e.storedAt <= ms;

  return {
    /** Answers `path` from the cache or through `request`, which is called at most once. */
    async get<T>(path: string, request: () => Promise<T>): Promise<T> {
      const mem = memory.get(path);
      if (within(mem, MOVERS_FRESH_MS)) return mem.data as T;
      const saved = stored(path);
      if (within(saved, MOVERS_FRESH_MS)) {
        memory.set(path, saved);
        return saved.data as T;
      }
      try {
        const data = await request();
        const entry = { data, storedAt: deps.now() };
        memory.set(path, entry);
        disk.write(MOVERS_KEY_PREFIX + path, JSON.stringify(entry));
        return data;
      } catch (e) {
        const mem2 = memory.get(path);
        if (within(mem2, MOVERS_FALLBACK_MS)) return mem2.data as T;
        const disk2 = stored(path);
        if (within(disk2, MOVERS_FALLBACK_MS)) return disk2.data as T;
        throw e;
      }
    },
    clearMemory(): void {
      memory.clear();
    },
  };
}

export type MoversCache = ReturnType<typeof createMoversCache>;
