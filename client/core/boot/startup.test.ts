import { describe, expect, it, vi } from 'vitest';
import { LAZY_RELOAD_KEY, LazyLoader } from './lazy';
import { migrateLegacyKeys } from './migrate';

function memoryStorage(init: Record<string, string> = {}) {
  const m = new Map(Object.entries(init));
  return {
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, v),
    removeItem: (k: string) => void m.delete(k),
    key: (i: number) => [...m.keys()][i] ?? null,
    get length() {
      return m.size;
    },
    dump: () => Object.fromEntries(m),
  };
}

describe('legacy key migration', () => {
  it('moves plain keys in local storage and session keys through the persistent store only', async () => {
    const ls = memoryStorage({
      'dovrin:accessToken': 'AT',
      'dovrin:refreshToken': 'RT',
      'dovrin:user': '{"id":"u"}',
      'dovrin:watchlist': '[1]',
      'dovrin:dashboard:a': 'A',
      'dovrin:dashboard:b': 'B',
      'dovrin:unrelated': 'keep',
      'veko:refreshToken': 'old-clear-copy',
    });
    const persisted: Record<string, string> = {};
    const log = vi.fn();
    await migrateLegacyKeys(ls, { write: async (k, v) => void (persisted[k] = v) }, log);
    expect(persisted).toEqual({ 'veko:accessToken': 'AT', 'veko:refreshToken': 'RT', 'veko:user': '{"id":"u"}' });
    expect(ls.dump()).toEqual({
      'veko:watchlist': '[1]',
      'veko:dashboard:a': 'A',
      'veko:dashboard:b': 'B',
      'dovrin:unrelated': 'keep',
    });
    expect(log).toHaveBeenCalledTimes(1);
  });

  it('touches nothing when veko:accessToken already exists', async () => {
    const init = { 'veko:accessToken': 'x', 'dovrin:watchlist': '[1]', 'dovrin:refreshToken': 'RT' };
    const ls = memoryStorage(init);
    const write = vi.fn();
    await migrateLegacyKeys(ls, { write }, vi.fn());
    expect(ls.dump()).toEqual(init);
    expect(write).not.toHaveBeenCalled();
  });

  it('keeps a legacy session key whose write failed', async () => {
    const ls = memoryStorage({ 'dovrin:accessToken': 'AT' });
    await migrateLegacyKeys(ls, { write: () => Promise.reject(new Error('no store')) }, vi.fn());
    expect(ls.dump()).toEqual({ 'dovrin:accessToken': 'AT' });
  });
});

describe('lazy loader', () => {
  const chunkError = () => new TypeError('Failed to fetch dynamically imported module: /assets/x.js');
  const setup = (marker?: string) => {
    const session = memoryStorage(marker ? { [LAZY_RELOAD_KEY]: marker } : {});
    const reload = vi.fn();
    return { session, reload, loader: new LazyLoader({ session, reload }) };
  };
  const settle = () => new Promise((r) => setTimeout(r, 0));

  it('reloads once when two views fail at the same moment', async () => {
    const { session, reload, loader } = setup();
    const a = vi.fn();
    void loader.load(() => Promise.reject(chunkError())).then(a, a);
    void loader.load(() => Promise.reject(new TypeError('Importing a module script failed.'))).then(a, a);
    await settle();
    expect(reload).toHaveBeenCalledTimes(1);
    expect(session.getItem(LAZY_RELOAD_KEY)).toBe('1');
    expect(a).not.toHaveBeenCalled();
  });

  it('passes the failure on when the marker is already set, and keeps the marker', async () => {
    const { session, reload, loader } = setup('1');
    const ok = loader.load(async () => 'view');
    await expect(loader.load(() => Promise.reject(chunkError()))).rejects.toThrow(/dynamically imported/);
    await ok;
    expect(reload).not.toHaveBeenCalled();
    expect(session.getItem(LAZY_RELOAD_KEY)).toBe('1');
  });

  it('clears the marker once views have loaded cleanly', async () => {
    const { session, loader } = setup('1');
    await expect(loader.load(async () => 'view')).resolves.toBe('view');
    expect(session.getItem(LAZY_RELOAD_KEY)).toBeNull();
  });

  it('sends other failures to the boundary without reloading', async () => {
    const { reload, loader } = setup();
    await expect(loader.load(() => Promise.reject(new Error('render crash')))).rejects.toThrow('render crash');
    expect(reload).not.toHaveBeenCalled();
  });
});
