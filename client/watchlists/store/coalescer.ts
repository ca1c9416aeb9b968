// The coalescing fetcher: callers asking for the same resource at once share one request.
export const FETCH_REUSE_MS = 2000;

export interface Coalescer<T> {
  read(): Promise<T>;
  reset(): void;
  subscribe(listener: (value: T) => void): () => void;
}

/** One request in flight per resource; a result is reused for 2 seconds. */
export function coalescer<T>(load: () => Promise<T>, now: () => number): Coalescer<T> {
  let inflight: Promise<T> | null = null;
  let stored: { value: T; at: number } | null = null;
  const listeners = new Set<(value: T) => void>();
  return {
    read() {
      if (inflight) return inflight;
      if (stored && now() - stored.at < FETCH_REUSE_MS) return Promise.resolve(stored.value);
      const p = load().then(
        (value) => {
          stored = { value, at: now() };
          inflight = null;
          for (const l of [...listeners]) {
            try {
              l(value);
            } catch {
              // a failing subscriber does not fail the read
            }
          }
          return value;
        },
        (e) => {
          inflight = null;
          throw e;
        },
      );
      inflight = p;
      return p;
    },
    reset() {
      stored = null;
    },
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
  };
}
