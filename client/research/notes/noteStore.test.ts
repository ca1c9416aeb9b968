import { describe, expect, it } from 'vitest';
import { createNoteStore, type Note, type NotesApi } from './noteStore';

interface Call {
  method: string;
  path: string;
  body?: unknown;
  resolve(v: unknown): void;
  reject(e: unknown): void;
}

/** An API whose every call waits until the test answers it. */
function fakeApi() {
  const calls: Call[] = [];
  const call = (method: string) => (path: string, body?: unknown) =>
    new Promise<never>((resolve, reject) => calls.push({ method, path, body, resolve: resolve as (v: unknown) => void, reject }));
  const api: NotesApi = { get: call('GET'), post: call('POST'), patch: call('PATCH'), delete: call('DELETE') };
  return { api, calls, last: () => calls[calls.length - 1] };
}

const note = (id: string, content: string, over: Partial<Note> = {}): Note => ({
  id, symbol: 'AAPL', content, pinned: false, createdAt: '2026-12-01T10:00:00.000Z', updatedAt: '2026-12-01T10:00:00.000Z', ...over,
});

async function loaded(notes: Note[], symbol = 'AAPL') {
  const f = fakeApi();
  const store = createNoteStore({ api: f.api, now: () => Date.UTC(2026, 11, 16), random: () => 0.5 });
  const done = store.getState().loadForSymbol(symbol);
  f.last().resolve({ items: notes });
  await done;
  return { ...f, store, list: () => store.getState().bySymbol[symbol.toUpperCase()].map((n) => `${n.id}:${n.content}${n.pinned ? ':pinned' : ''}`) };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

describe('note store', () => {
  it('reads a symbol with its query encoded, keeps the order received and says why a read failed', async () => {
    const f = fakeApi();
    const store = createNoteStore({ api: f.api });
    const ok = store.getState().loadForSymbol('brk.b&x');
    expect(f.last().path).toBe('/asset-notes?symbol=BRK.B%26X&limit=100');
    f.last().resolve({ items: [note('2', 'b'), note('1', 'a')], nextCursor: 'c2' });
    await ok;
    expect(store.getState().bySymbol['BRK.B&X'].map((n) => n.id)).toEqual(['2', '1']);
    const more = store.getState().loadMore('BRK.B&X');
    expect(f.last().path).toBe('/asset-notes?symbol=BRK.B%26X&limit=100&cursor=c2');
    f.last().resolve({ items: [note('1', 'a'), note('0', 'z')] });
    await more;
    expect(store.getState().bySymbol['BRK.B&X'].map((n) => n.id)).toEqual(['2', '1', '0']);
    expect(store.getState().cursorBySymbol['BRK.B&X']).toBeUndefined();

    const bad = store.getState().loadForSymbol('MSFT');
    f.last().reject(new Error(''));
    await bad;
    expect(store.getState().errorBySymbol.MSFT).toBe('Failed to load notes');
  });

  it('loads a symbol once per session, again after a sign-out', async () => {
    const f = fakeApi();
    const store = createNoteStore({ api: f.api });
    store.getState().ensureLoaded('aapl');
    store.getState().ensureLoaded('AAPL');
    f.last().resolve({ items: [] });
    await flush();
    store.getState().ensureLoaded('AAPL');
    expect(f.calls).toHaveLength(1);
    store.getState().reset();
    store.getState().ensureLoaded('AAPL');
    expect(f.calls).toHaveLength(2);
  });

  it('shows a new note at once, replaces it by the saved one, and removes it when the save fails', async () => {
    const { store, calls, list } = await loaded([note('1', 'old')]);
    const saved = store.getState().createNote('aapl', 'watch 180', true);
    expect(list()).toEqual(['local-iiiiiiii:watch 180:pinned', '1:old']);
    expect(calls[1]).toMatchObject({ method: 'POST', path: '/asset-notes', body: { symbol: 'AAPL', content: 'watch 180', pinned: true } });
    calls[1].resolve(note('9', 'watch 180', { pinned: true }));
    await saved;
    expect(list()).toEqual(['9:watch 180:pinned', '1:old']);

    const failing = store.getState().createNote('AAPL', 'offline');
    calls[2].reject(new Error('No internet connection'));
    await expect(failing).rejects.toThrow('No internet connection');
    expect(list()).toEqual(['9:watch 180:pinned', '1:old']);
  });

  it('moves an edit to the front and puts the old note back when the server refuses it', async () => {
    const { store, calls, list } = await loaded([note('1', 'one'), note('2', 'two')]);
    const edit = store.getState().updateNote('2', { content: 'two, edited' });
    expect(list()).toEqual(['2:two, edited', '1:one']);
    expect(calls[1]).toMatchObject({ method: 'PATCH', path: '/asset-notes/2', body: { content: 'two, edited' } });
    calls[1].reject(new Error('PATCH /asset-notes/2: 503'));
    await expect(edit).rejects.toThrow('503');
    expect(list()).toEqual(['2:two', '1:one']);
  });

  it('lets a later change win over an earlier one that fails or answers late', async () => {
    const { store, calls, list } = await loaded([note('1', 'one')]);
    const first = store.getState().updateNote('1', { content: 'first' });
    const second = store.getState().updateNote('1', { content: 'second' });
    calls[2].resolve(note('1', 'second'));
    await second;
    calls[1].reject(new Error('PATCH /asset-notes/1: 500'));
    await expect(first).rejects.toThrow();
    expect(list()).toEqual(['1:second']);
  });

  it('brings a note the server would not delete back at the top', async () => {
    const { store, calls, list } = await loaded([note('1', 'one'), note('2', 'two'), note('3', 'three')]);
    const del = store.getState().deleteNote('2');
    expect(list()).toEqual(['1:one', '3:three']);
    expect(calls[1]).toMatchObject({ method: 'DELETE', path: '/asset-notes/2' });
    calls[1].reject(new Error('DELETE /asset-notes/2: 500'));
    await expect(del).rejects.toThrow();
    expect(list()).toEqual(['2:two', '1:one', '3:three']);
  });

  it('flips a pin at once and flips it back when the call fails', async () => {
    const { store, calls, list } = await loaded([note('1', 'one')]);
    const pin = store.getState().togglePin('1');
    expect(list()).toEqual(['1:one:pinned']);
    expect(calls[1]).toMatchObject({ method: 'POST', path: '/asset-notes/1/pin' });
    calls[1].reject(new Error('POST /asset-notes/1/pin: 502'));
    await expect(pin).rejects.toThrow();
    expect(list()).toEqual(['1:one']);
  });

  it('keeps changes made while a list read was on its way', async () => {
    const { store, calls, list } = await loaded([note('1', 'one'), note('2', 'two')]);
    const reload = store.getState().loadForSymbol('AAPL');
    const created = store.getState().createNote('AAPL', 'draft');
    void store.getState().deleteNote('2').catch(() => {});
    calls[1].resolve({ items: [note('1', 'one'), note('2', 'two')] });
    await reload;
    expect(list()).toEqual(['local-iiiiiiii:draft', '1:one']);
    calls[2].resolve(note('5', 'draft'));
    await created;
    expect(list()).toEqual(['5:draft', '1:one']);
  });

  it('drops answers that arrive after a sign-out', async () => {
    const { store, calls } = await loaded([note('1', 'one')]);
    const created = store.getState().createNote('AAPL', 'private');
    const read = store.getState().loadForSymbol('MSFT');
    store.getState().reset();
    calls[1].resolve(note('7', 'private'));
    calls[2].resolve({ items: [note('8', 'msft', { symbol: 'MSFT' })] });
    await created;
    await read;
    expect(store.getState().bySymbol).toEqual({});
    expect(store.getState().loadingSymbol).toEqual({});
  });
});
