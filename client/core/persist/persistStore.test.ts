// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PersistStore, type StoreBackend } from './persistStore';
import { ACCESS_TOKEN_KEY, USER_KEY } from './keys';

class FakeShellStore implements StoreBackend {
  file = new Map<string, string>();
  closed: number[] = [];
  saves = 0;
  stale = false;
  loadDelayMs = 0;
  failLoad: Error | null = null;
  private check(rid: number) {
    if (this.stale) throw new Error(`resource id ${rid} is invalid`);
  }
  load = vi.fn(async () => {
    if (this.loadDelayMs) await new Promise((r) => setTimeout(r, this.loadDelayMs));
    if (this.failLoad) throw this.failLoad;
    return 7;
  });
  async get(rid: number, key: string) {
    this.check(rid);
    return this.file.has(key) ? [this.file.get(key), true] : [null, false];
  }
  async set(rid: number, key: string, value: string) {
    this.check(rid);
    this.file.set(key, value);
  }
  async delete(rid: number, key: string) {
    this.check(rid);
    this.file.delete(key);
  }
  async save(rid: number) {
    this.check(rid);
    this.saves++;
  }
  async close(rid: number) {
    this.closed.push(rid);
  }
}

beforeEach(() => {
  localStorage.clear();
  vi.spyOn(console, 'warn').mockImplementation(() => {});
  vi.spyOn(console, 'info').mockImplementation(() => {});
});
afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

describe('PersistStore with the shell store', () => {
  it('keeps the session in the file, mirrors only non-sensitive keys, and opens once', async () => {
    const shell = new FakeShellStore();
    const store = new PersistStore({ backend: shell, devLocal: false });
    const outcomes = await Promise.all([store.write(ACCESS_TOKEN_KEY, 'at'), store.write(USER_KEY, '{"id":"u"}')]);
    expect(outcomes).toEqual(['store', 'store']);
    expect(shell.load).toHaveBeenCalledTimes(1);
    expect(shell.saves).toBe(2);
    expect(shell.file.get(ACCESS_TOKEN_KEY)).toBe('at');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
    expect(localStorage.getItem(USER_KEY)).toBe('{"id":"u"}');
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('at');
  });

  it('does not fall back to local storage for a key the file lacks', async () => {
    localStorage.setItem(USER_KEY, '{"id":"old"}');
    localStorage.setItem(ACCESS_TOKEN_KEY, 'ls-token');
    const release = new PersistStore({ backend: new FakeShellStore(), devLocal: false });
    expect(await release.read(USER_KEY)).toBeNull();
    expect(await release.read(ACCESS_TOKEN_KEY)).toBeNull();
    // A developer's browser copy of the tokens is used when the file lacks them.
    const dev = new PersistStore({ backend: new FakeShellStore(), devLocal: true });
    expect(await dev.read(ACCESS_TOKEN_KEY)).toBe('ls-token');
  });

  it('removing a sensitive key also clears local storage in a release build', async () => {
    const shell = new FakeShellStore();
    shell.file.set(ACCESS_TOKEN_KEY, 'at');
    localStorage.setItem(ACCESS_TOKEN_KEY, 'leftover');
    const store = new PersistStore({ backend: shell, devLocal: false });
    await store.remove(ACCESS_TOKEN_KEY);
    expect(shell.file.has(ACCESS_TOKEN_KEY)).toBe(false);
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
  });

  it('treats a stale handle as no store, and passes other failures on', async () => {
    const shell = new FakeShellStore();
    const store = new PersistStore({ backend: shell, devLocal: false });
    await store.write(ACCESS_TOKEN_KEY, 'in-file');
    shell.stale = true;
    expect(await store.write(ACCESS_TOKEN_KEY, 'in-memory')).toBe('memory');
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('in-memory');
    await expect(store.remove(ACCESS_TOKEN_KEY)).resolves.toBeUndefined();
    expect(await store.read(ACCESS_TOKEN_KEY)).toBeNull();

    const broken = new FakeShellStore();
    broken.set = async () => {
      throw new Error('disk full');
    };
    await expect(new PersistStore({ backend: broken, devLocal: false }).write(USER_KEY, 'x')).rejects.toThrow('disk full');
  });
});

describe('PersistStore fallbacks', () => {
  it('uses the fallbacks for the whole run when the store answers late, and closes the late handle', async () => {
    vi.useFakeTimers();
    const shell = new FakeShellStore();
    shell.loadDelayMs = 3500;
    const store = new PersistStore({ backend: shell, devLocal: false });
    const written = store.write(ACCESS_TOKEN_KEY, 'at');
    await vi.advanceTimersByTimeAsync(3000);
    expect(await written).toBe('memory');
    expect(console.warn).toHaveBeenCalledWith(expect.stringContaining('timed out'));
    await vi.advanceTimersByTimeAsync(600);
    expect(shell.closed).toEqual([7]);
    expect(shell.file.size).toBe(0);
    expect(await store.read(ACCESS_TOKEN_KEY)).toBe('at');
  });

  it.each([
    ['outside the shell', null],
    ['when loading fails', 'fails'],
  ])('%s: tokens go to memory in a release build, to local storage in development-local mode', async (_l, mode) => {
    const make = (devLocal: boolean) => {
      const shell = new FakeShellStore();
      shell.failLoad = new Error('no such file');
      return new PersistStore({ backend: mode ? shell : null, devLocal });
    };
    const release = make(false);
    await release.write(ACCESS_TOKEN_KEY, 'at');
    await release.write(USER_KEY, '{"id":"u"}');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBeNull();
    expect(await release.read(ACCESS_TOKEN_KEY)).toBe('at');
    // After a restart only the user record is left.
    const restarted = make(false);
    expect(await restarted.read(ACCESS_TOKEN_KEY)).toBeNull();
    expect(await restarted.read(USER_KEY)).toBe('{"id":"u"}');

    const dev = make(true);
    await dev.write(ACCESS_TOKEN_KEY, 'dev-at');
    expect(localStorage.getItem(ACCESS_TOKEN_KEY)).toBe('dev-at');
    expect(await make(true).read(ACCESS_TOKEN_KEY)).toBe('dev-at');
  });
});
