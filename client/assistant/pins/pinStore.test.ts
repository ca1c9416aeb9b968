// @vitest-environment jsdom
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { onAppEvent, type ToastRequest } from '../../core/events/appEvents';
import { setLanguageOverride } from '../../core/i18n';
import { DASHBOARD_PINS_KEY } from '../../core/persist/keys';
import { createPinStore, readStoredPins } from './pinStore';

class MemoryStorage {
  data = new Map<string, string>();
  failWith: unknown = null;
  getItem(k: string) {
    return this.data.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (this.failWith) throw this.failWith;
    this.data.set(k, v);
  }
  removeItem(k: string) {
    this.data.delete(k);
  }
}

const quotaError = () => Object.assign(new Error('full'), { name: 'QuotaExceededError' });

let toasts: ToastRequest[] = [];
let off = () => {};
beforeEach(() => {
  toasts = [];
  off = onAppEvent('veko:toast', (t) => toasts.push(t));
  setLanguageOverride('en');
});
afterEach(() => {
  off();
  setLanguageOverride('auto');
});

function setup(initial?: string) {
  const storage = new MemoryStorage();
  if (initial !== undefined) storage.data.set(DASHBOARD_PINS_KEY, initial);
  let t = 1_700_000_000_000;
  const store = createPinStore({ storage: () => storage, now: () => t++ });
  const stored = () => JSON.parse(storage.data.get(DASHBOARD_PINS_KEY) ?? 'null');
  return { storage, store, stored };
}

describe('stored pins', () => {
  const good = { id: 'pin-1-1', title: 'A', kind: 'chart', payload: {}, createdAt: 1 };
  it.each([
    ['not JSON', '{oops', []],
    ['not a list', '{"id":"x"}', []],
    ['valid entry kept', JSON.stringify([good]), [good]],
    [
      'invalid entries dropped',
      JSON.stringify([
        good,
        { ...good, id: 7 },
        { ...good, kind: 'image' },
        { ...good, createdAt: '1' },
        { ...good, title: null },
        null,
        'pin',
      ]),
      [good],
    ],
  ])('%s', (_name, raw, expected) => {
    expect(readStoredPins(raw)).toEqual(expected);
    expect(setup(raw).store.getState().pins).toEqual(expected);
  });
});

describe('addPin', () => {
  it('appends, saves the whole list, counts and gives ids from a run-wide counter', () => {
    const { store, stored } = setup();
    expect(store.getState().addPin({ title: 'NVDA chart', kind: 'chart', payload: { bars: [1] }, sourceMessageId: 'm1' })).toBe(true);
    expect(store.getState().addPin({ title: 'Rows', kind: 'table', payload: [{ a: 1 }], sourceMessageId: 'm1', sourceToolName: 't' })).toBe(true);
    const pins = store.getState().pins;
    expect(pins.map((p) => p.id)).toEqual([expect.stringMatching(/^pin-\d+-\d+$/), expect.stringMatching(/^pin-\d+-\d+$/)]);
    const [n1, n2] = pins.map((p) => Number(p.id.split('-')[2]));
    expect(n2).toBe(n1 + 1);
    expect(stored()).toEqual(pins);
    expect(store.getState().pinsAddedSinceMount).toBe(2);
    expect(toasts).toEqual([]);
  });

  it('keeps one pin per source; a missing tool name equals only a missing one', () => {
    const { store } = setup();
    const add = (tool?: string) => store.getState().addPin({ title: 't', kind: 'json', payload: 1, sourceMessageId: 'm', sourceToolName: tool });
    expect(add()).toBe(true);
    expect(add()).toBe(false);
    expect(add('chart-1')).toBe(true);
    expect(add('chart-1')).toBe(false);
    expect(store.getState().pins).toHaveLength(2);
    expect(store.getState().hasPin('m')).toBe(true);
    expect(store.getState().hasPin('m', 'chart-2')).toBe(false);
    // Without a source nothing is deduplicated.
    expect(store.getState().addPin({ title: 't', kind: 'json', payload: 1 })).toBe(true);
    expect(store.getState().addPin({ title: 't', kind: 'json', payload: 1 })).toBe(true);
    expect(toasts).toEqual([]);
  });

  it('takes a caller id and time as given', () => {
    const { store } = setup();
    store.getState().addPin({ title: 't', kind: 'json', payload: null, id: 'pin-own', createdAt: 5 });
    expect(store.getState().pins[0]).toMatchObject({ id: 'pin-own', createdAt: 5 });
  });

  const circular: Record<string, unknown> = {};
  circular.self = circular;
  it.each([
    ['en', '300 KiB payload', 'x'.repeat(300 * 1024), 'Cannot pin: payload exceeds 256 KiB cap.'],
    ['es', '300 KiB payload', 'x'.repeat(300 * 1024), 'No se puede anclar: supera el límite de 256 KiB.'],
    // Two bytes per character in UTF-8: within the cap by length, over it by size.
    ['en', '140 000 accented characters', 'é'.repeat(140_000), 'Cannot pin: payload exceeds 256 KiB cap.'],
    ['en', 'circular payload', circular, 'Cannot pin: payload is not serializable.'],
    ['es', 'big integer', { n: 1n }, 'No se puede anclar: el contenido no es serializable.'],
    ['en', 'undefined payload', undefined, 'Cannot pin: payload is not serializable.'],
  ])('refuses (%s) a %s with exactly one error toast', (lang, _name, payload, message) => {
    setLanguageOverride(lang as 'en' | 'es');
    const { store, storage } = setup();
    expect(store.getState().addPin({ title: 't', kind: 'json', payload })).toBe(false);
    expect(store.getState().pins).toEqual([]);
    expect(storage.data.has(DASHBOARD_PINS_KEY)).toBe(false);
    expect(toasts).toEqual([{ kind: 'error', message }]);
  });

  it('accepts a payload of exactly 256 KiB', () => {
    const { store } = setup();
    // JSON text of a string is the string plus two quotes.
    expect(store.getState().addPin({ title: 't', kind: 'json', payload: 'x'.repeat(256 * 1024 - 2) })).toBe(true);
  });

  it.each([
    ['en', quotaError(), 'Cannot pin: local storage is full.'],
    ['es', quotaError(), 'No se puede anclar: el almacenamiento local está lleno.'],
    ['en', new Error('denied'), 'Cannot pin: it could not be saved.'],
  ])('undoes a pin that cannot be saved (%s, %s)', (lang, error, message) => {
    setLanguageOverride(lang as 'en' | 'es');
    const before = JSON.stringify([{ id: 'pin-1-1', title: 'A', kind: 'chart', payload: {}, createdAt: 1 }]);
    const { store, storage } = setup(before);
    storage.failWith = error;
    expect(store.getState().addPin({ title: 'B', kind: 'json', payload: {}, sourceMessageId: 'm' })).toBe(false);
    expect(store.getState().pins.map((p) => p.id)).toEqual(['pin-1-1']);
    expect(store.getState().hasPin('m')).toBe(false);
    expect(store.getState().pinsAddedSinceMount).toBe(0);
    expect(storage.data.get(DASHBOARD_PINS_KEY)).toBe(before);
    expect(toasts).toEqual([{ kind: 'error', message }]);
    // Once there is room again the same source can be pinned.
    storage.failWith = null;
    expect(store.getState().addPin({ title: 'B', kind: 'json', payload: {}, sourceMessageId: 'm' })).toBe(true);
  });
});

describe('removePin, clearAll, getActivePins', () => {
  it('removes and saves only when something was removed; clearAll saves an empty list', () => {
    const { store, storage, stored } = setup();
    const s = () => store.getState();
    s().addPin({ title: 'a', kind: 'json', payload: 1, id: 'a' });
    s().addPin({ title: 'b', kind: 'json', payload: 2, id: 'b' });
    s().addPin({ title: 'c', kind: 'json', payload: 3, id: 'c' });
    expect(s().getActivePins(new Set(['c', 'a', 'zz'])).map((p) => p.id)).toEqual(['a', 'c']);
    expect(s().getActivePins().map((p) => p.id)).toEqual(['a', 'b', 'c']);

    storage.data.set(DASHBOARD_PINS_KEY, 'marker');
    s().removePin('nope');
    expect(storage.data.get(DASHBOARD_PINS_KEY)).toBe('marker');
    s().removePin('b');
    expect(stored().map((p: { id: string }) => p.id)).toEqual(['a', 'c']);

    // A failed save keeps the change for the run.
    storage.failWith = quotaError();
    s().removePin('a');
    expect(s().pins.map((p) => p.id)).toEqual(['c']);
    storage.failWith = null;
    s().clearAll();
    expect(s().pins).toEqual([]);
    expect(stored()).toEqual([]);
    expect(toasts).toEqual([]);
  });
});
