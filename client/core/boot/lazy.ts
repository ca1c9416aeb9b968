// Heavy views load on first use; a missing code chunk reloads the interface once.
export const LAZY_RELOAD_KEY = 'veko:lazy-reload-once';

const CHUNK_ERROR = /Failed to fetch dynamically imported module|Importing a module script failed/i;

export function isChunkLoadError(e: unknown): boolean {
  return e instanceof TypeError && CHUNK_ERROR.test(e.message);
}

export interface LazyEnv {
  session: Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | undefined;
  reload: () => void;
}

/**
 * Keeps the marker until the run's lazy loads have settled with at least one success and no
 * missing chunk, so a view that always fails cannot make the window reload forever.
 */
export class LazyLoader {
  private reloading = false;
  private inFlight = 0;
  private succeeded = false;
  private chunkFailureSeen = false;

  constructor(private readonly env: LazyEnv) {}

  async load<M>(importer: () => Promise<M>): Promise<M> {
    this.inFlight++;
    try {
      const m = await importer();
      this.succeeded = true;
      return m;
    } catch (e) {
      if (isChunkLoadError(e)) {
        this.chunkFailureSeen = true;
        if (this.reloading) return new Promise<M>(() => undefined);
        if (this.read() !== '1') {
          this.reloading = true;
          this.write('1');
          this.env.reload();
          return new Promise<M>(() => undefined);
        }
      }
      throw e;
    } finally {
      this.inFlight--;
      if (this.inFlight === 0 && this.succeeded && !this.chunkFailureSeen && !this.reloading) this.clear();
    }
  }

  private read(): string | null {
    try {
      return this.env.session?.getItem(LAZY_RELOAD_KEY) ?? null;
    } catch {
      return null;
    }
  }

  private write(v: string): void {
    try {
      this.env.session?.setItem(LAZY_RELOAD_KEY, v);
    } catch {
      // without session storage the reload still happens once per page
    }
  }

  private clear(): void {
    try {
      this.env.session?.removeItem(LAZY_RELOAD_KEY);
    } catch {
      // nothing to clear
    }
  }
}

export const lazyLoader = new LazyLoader({
  session: typeof sessionStorage !== 'undefined' ? sessionStorage : undefined,
  reload: () => window.location.reload(),
});
