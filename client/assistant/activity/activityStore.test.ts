import { describe, expect, it, vi } from 'vitest';
import { createActivityStore, type ActivityApi } from './activityStore';
import { createDrawerStore } from './drawerStore';
import { FEED_LIMIT, liveItemFromStep } from './feed';

const T0 = Date.parse('2026-03-02T10:00:00.000Z');
const item = (id: string, s: number, extra: Record<string, unknown> = {}) => ({
  id,
  source: 'chat',
  kind: 'reading',
  category: 'PRICE',
  icon: 'activity',
  verb: 'Fetching price',
  status: 'done',
  occurredAt: new Date(T0 + s * 1000).toISOString(),
  seen: false,
  ...extra,
});

function deferred<T>() {
  let resolve!: (v: T) => void;
  let reject!: (e: unknown) => void;
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)));
  return { promise, resolve, reject };
}

function fakeApi(pages: Record<string, unknown>) {
  const get = vi.fn(async (path: string) => {
    if (!(path in pages)) throw new Error(`GET ${path}: 500`);
    return pages[path];
  });
  const post = vi.fn(async () => ({}));
  return { api: { get, post } as unknown as ActivityApi & { get: typeof get; post: typeof post }, get, post };
}

describe('ActivityStore', () => {
  it('hydrates once, then pages with the cursor until the service says no more', async () => {
    const { api, get } = fakeApi({
      '/activity?limit=30': { items: [item('act_2', 20), item('act_1', 10)], nextCursor: 'k 1' },
      '/activity?before=k%201&limit=30': { items: [item('act_1', 10), item('act_0', 5)], nextCursor: null },
    });
    const store = createActivityStore(api);
    await Promise.all([store.getState().hydrate(), store.getState().hydrate()]);
    await store.getState().hydrate();
    expect(get).toHaveBeenCalledTimes(1);
    expect(store.getState()).toMatchObject({ hydrated: true, loading: false, hasMore: true, nextCursor: 'k 1' });

    await store.getState().loadMore();
    expect(store.getState().items.map((i) => i.id)).toEqual(['act_2', 'act_1', 'act_0']);
    expect(store.getState()).toMatchObject({ hasMore: false, nextCursor: null });
    await store.getState().loadMore();
    expect(get).toHaveBeenCalledTimes(2);
  });

  it('a failed hydration still counts as done and leaves the live items', async () => {
    const { api } = fakeApi({});
    const store = createActivityStore(api);
    store.getState().pushLive(liveItemFromStep({ tool: 'get_news', toolCallId: 'c1', status: 'running' }, T0));
    await store.getState().hydrate();
    expect(store.getState()).toMatchObject({ hydrated: true, loading: false });
    expect(store.getState().items.map((i) => i.id)).toEqual(['live:c1']);
  });

  it('with 200 items, scrolling asks for nothing more', async () => {
    const many = Array.from({ length: FEED_LIMIT }, (_, i) => item(`act_${i}`, i));
    const { api, get } = fakeApi({ '/activity?limit=30': { items: many, nextCursor: 'more' } });
    const store = createActivityStore(api);
    await store.getState().hydrate();
    await store.getState().loadMore();
    expect(get).toHaveBeenCalledTimes(1);
    expect(store.getState().hasMore).toBe(false);
  });

  it('marks seen at once; only recorded items are posted, failures are ignored', async () => {
    const { api, post } = fakeApi({ '/activity?limit=30': { items: [item('act/1', 1)], nextCursor: null } });
    post.mockRejectedValueOnce(new Error('POST: 503'));
    const store = createActivityStore(api);
    await store.getState().hydrate();
    store.getState().pushLive(liveItemFromStep({ tool: 'get_news', toolCallId: 'c1' }, T0 + 9000));
    store.getState().markSeen('act/1');
    store.getState().markSeen('live:c1');
    await Promise.resolve();
    expect(post.mock.calls).toEqual([['/activity/act%2F1/seen']]);
    expect(store.getState().items.every((i) => i.seen)).toBe(true);
  });

  it('a logout empties the feed and a page answered for the old session is dropped', async () => {
    const page = deferred<unknown>();
    const get = vi.fn(() => page.promise);
    const store = createActivityStore({ get, post: vi.fn() } as unknown as ActivityApi);
    store.getState().pushLive(liveItemFromStep({ tool: 'get_news', toolCallId: 'c1' }, T0));
    const pending = store.getState().hydrate();
    store.getState().reset();
    page.resolve({ items: [item('act_old', 1)], nextCursor: 'x' });
    await pending;
    expect(store.getState()).toMatchObject({ items: [], hydrated: false, loading: false, hasMore: true, nextCursor: null });
  });
});

describe('detail drawer', () => {
  it('shows a live item at once and fetches a recorded one by id', async () => {
    const { api, get } = fakeApi({ '/activity/act%201': item('act 1', 1, { outputPreview: '{}' }) });
    const drawer = createDrawerStore(api);
    drawer.getState().show({ activity: liveItemFromStep({ tool: 'get_news', toolCallId: 'c1' }, T0) });
    expect(drawer.getState()).toMatchObject({ open: true, loading: false, item: { id: 'live:c1' } });
    expect(get).not.toHaveBeenCalled();

    drawer.getState().show({ activityId: 'act 1' });
    expect(drawer.getState()).toMatchObject({ open: true, loading: true, item: null });
    await vi.waitFor(() => expect(drawer.getState().loading).toBe(false));
    expect(drawer.getState().item).toMatchObject({ id: 'act 1', outputPreview: '{}' });
  });

  it('a failed fetch leaves it empty; a late answer after closing is dropped', async () => {
    const late = deferred<unknown>();
    const get = vi.fn().mockRejectedValueOnce(new Error('404')).mockReturnValueOnce(late.promise);
    const drawer = createDrawerStore({ get } as unknown as ActivityApi);
    drawer.getState().show({ activityId: 'gone' });
    await vi.waitFor(() => expect(drawer.getState().loading).toBe(false));
    expect(drawer.getState()).toMatchObject({ open: true, item: null });

    drawer.getState().show({ activityId: 'slow' });
    drawer.getState().close();
    late.resolve(item('slow', 1));
    await late.promise;
    await Promise.resolve();
    expect(drawer.getState()).toMatchObject({ open: false, item: null });
  });
});
