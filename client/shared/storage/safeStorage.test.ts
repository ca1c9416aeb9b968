import { describe, expect, it, vi } from 'vitest';
import { createSafeStorage, type KeyValue } from './safeStorage';

const quota = () => Object.assign(new Error('full'), { name: 'QuotaExceededError' });

function memory(fail: { get?: Error; set?: Error; remove?: Error } = {}): KeyValue & { map: Map<string, string> } {
  const map = new Map<string, string>();
  return {
    map,
    getItem: (k) => {
      if (fail.get) throw fail.get;
      return map.get(k) ?? null;
    },
    setItem: (k, v) => {
      if (fail.set) throw fail.set;
      map.set(k, v);
    },
    removeItem: (k) => {
      if (fail.remove) throw fail.remove;
      map.delete(k);
    },
  };
}

describe('safe storage', () => {
  it('reads, parses, writes and removes through a working storage', () => {
    const m = memory();
    const s = createSafeStorage(m);
    expect(s.write('a', '{"x":1}')).toBe('saved');
    expect(s.write('b', 'not json')).toBe('saved');
    expect(s.read('a')).toBe('{"x":1}');
    expect(s.readJson('a')).toEqual({ x: 1 });
    expect(s.readJson('b')).toBeUndefined();
    expect(s.readJson('missing')).toBeUndefined();
    s.remove('a', 'b');
    expect([...m.map.keys()]).toEqual([]);
  });

  it.each([
    ['no storage at all', null, 'failed', 0],
    ['a full storage', memory({ set: quota() }), 'full', 1],
    ['a full storage by its legacy code', memory({ set: Object.assign(new Error('x'), { code: 22 }) }), 'full', 1],
    ['a refusing storage', memory({ get: new Error('denied'), set: new Error('denied'), remove: new Error('denied') }), 'failed', 0],
  ] as const)('%s never throws and reports only a full one', (_name, storage, outcome, reports) => {
    const onFull = vi.fn();
    const s = createSafeStorage(storage, { onFull });
    expect(s.write('k', 'v')).toBe(outcome);
    expect(s.read('k')).toBeNull();
    expect(() => s.remove('k')).not.toThrow();
    expect(onFull).toHaveBeenCalledTimes(reports);
    if (reports) expect(onFull).toHaveBeenCalledWith('k');
  });
});
