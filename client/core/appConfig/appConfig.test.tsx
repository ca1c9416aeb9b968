// @vitest-environment jsdom
import { act } from 'react';
import { createRoot } from 'react-dom/client';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { AnnouncementPresenter, setFullScreenPresenter } from './AnnouncementPresenter';
import { createAppConfigStore, type AppConfigDeps } from './appConfigStore';
import MarkdownBody from './MarkdownBody';

const opened = vi.hoisted(() => vi.fn(async (_url: string) => true));
vi.mock('../shell/opener', () => ({ openExternal: opened }));

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

const json = (body: unknown, status = 200) => new Response(JSON.stringify(body), { status });

function setup(answer: () => Promise<Response>, over: Partial<AppConfigDeps> = {}) {
  const fetch = vi.fn((_url: RequestInfo | URL, _init?: RequestInit) => answer());
  const store = createAppConfigStore({
    baseUrl: 'http://api',
    fetch,
    version: async () => '1.0.30',
    deviceId: () => 'dev-1',
    userAgent: () => 'Mozilla/5.0 (Windows NT 10.0)',
    locale: () => 'es',
    ...over,
  });
  return { store, fetch };
}

const news = { id: 'a1', mode: 'once_forever', type: 'announcement', title: 'New desk', bodyMarkdown: 'Hi' };

afterEach(() => localStorage.clear());

describe('fetchConfig', () => {
  it('asks with the query in order and the device header, sharing one request', async () => {
    const { store, fetch } = setup(async () => json({ versionStatus: 'outdated', latestVersion: '2.0.0', forceUpdate: null, announcement: news }));
    await Promise.all([store.getState().fetchConfig({ isGuest: true }), store.getState().fetchConfig({ isGuest: true })]);
    expect(fetch).toHaveBeenCalledTimes(1);
    const [url, init] = fetch.mock.calls[0];
    expect(url).toBe('http://api/app/config?app=veko_terminal&platform=windows&version=1.0.30&locale=es&tier=guest');
    expect(init?.headers).toEqual({ 'Content-Type': 'application/json', 'X-Device-Id': 'dev-1' });
    expect(store.getState()).toMatchObject({ versionStatus: 'outdated', latestVersion: '2.0.0', fetched: true, error: null });
    expect(store.getState().announcement?.id).toBe('a1');
  });

  it('stores a failure silently and falls back to version 0.0.0', async () => {
    const { store, fetch } = setup(async () => json({}, 503), { version: () => Promise.reject(new Error('no shell')), deviceId: () => null });
    await store.getState().fetchConfig();
    expect(String(fetch.mock.calls[0][0])).toContain('version=0.0.0&locale=es&tier=pro');
    expect(fetch.mock.calls[0][1]?.headers).toEqual({ 'Content-Type': 'application/json' });
    expect(store.getState()).toMatchObject({ error: 'GET /app/config: 503', fetched: true, announcement: null });
  });
});

describe('fetchConfig when its inputs change during a fetch', () => {
  function deferred<T>() {
    let resolve!: (v: T) => void;
    return { promise: new Promise<T>((r) => (resolve = r)), resolve };
  }

  it('does not send the fetch whose version was still being read; the new inputs are asked', async () => {
    const version = deferred<string>();
    const { store, fetch } = setup(async () => json({ versionStatus: 'ok' }), { version: () => version.promise });
    const first = store.getState().fetchConfig({ isGuest: true });
    const second = store.getState().fetchConfig({ isGuest: false });
    version.resolve('1.0.30');
    await Promise.all([first, second]);
    expect(fetch.mock.calls.map(([url]) => new URL(String(url)).searchParams.get('tier'))).toEqual(['pro']);
    expect(store.getState()).toMatchObject({ fetched: true, loading: false });
  });

  it('asks again for a sign-in that happens while the guest answer is on its way, and keeps the newer answer', async () => {
    const answers = [deferred<Response>(), deferred<Response>()];
    let n = 0;
    const { store, fetch } = setup(() => answers[n++]!.promise);
    const guest = store.getState().fetchConfig({ isGuest: true });
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(1));
    const user = store.getState().fetchConfig({ isGuest: false });
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(2));
    answers[1]!.resolve(json({ versionStatus: 'pro-answer' }));
    await user;
    answers[0]!.resolve(json({ versionStatus: 'guest-answer' }));
    await guest;
    expect(store.getState().versionStatus).toBe('pro-answer');
  });
});

describe('dismissing announcements', () => {
  it.each([
    ['once_forever', false, true],
    ['every_open', true, false],
    ['session', false, false],
  ])('mode %s: shows at next fetch %s, hidden after restart %s', async (mode, again, hiddenAfterRestart) => {
    const a = { ...news, mode };
    const { store, fetch } = setup(async () => json({ announcement: a }));
    await store.getState().fetchConfig();
    store.getState().dismissAnnouncement(a.id, mode);
    expect(store.getState().announcement).toBeNull();
    await store.getState().fetchConfig();
    expect(store.getState().announcement !== null).toBe(again);
    const dismissPosts = fetch.mock.calls.filter(([u]) => String(u).endsWith('/app/announcement/a1/dismiss'));
    expect(dismissPosts).toHaveLength(mode === 'once_forever' ? 1 : 0);

    const restarted = setup(async () => json({ announcement: a })).store;
    await restarted.getState().fetchConfig();
    expect(restarted.getState().announcement === null).toBe(hiddenAfterRestart);
  });

  it('a malformed stored list reads as empty', async () => {
    localStorage.setItem('veko:dismissedAnnouncements', '{"a1":true}');
    const { store } = setup(async () => json({ announcement: news }));
    expect(store.getState().dismissedThisSession.size).toBe(0);
  });
});

describe('announcement body', () => {
  async function draw(markdown: string) {
    const el = document.createElement('div');
    const root = createRoot(el);
    await act(async () => root.render(<MarkdownBody markdown={markdown} />));
    return { el, html: el.innerHTML, unmount: () => act(async () => root.unmount()) };
  }

  it('keeps Markdown but drops scripts, handlers and unsafe addresses', async () => {
    const { html, unmount } = await draw(
      '**bold** [ok](https://x.io) [bad](javascript:alert(1)) <img src=x onerror=alert(1)> <svg onload=alert(1)></svg> <script>alert(1)</script>\n\n- [x] done',
    );
    expect(html).toContain('<strong>bold</strong>');
    expect(html).toContain('href="https://x.io"');
    expect(html).not.toMatch(/javascript:|onerror|onload|<script|<svg/);
    expect(html).toMatch(/<input[^>]*disabled/);
    await unmount();
  });

  // The same image rule as answers and notes: only inline images and the app's own servers load.
  it.each([
    ['![a](data:image/png;base64,iVBORw0KGgo=)', '<img src="data:image/png;base64,iVBORw0KGgo=" alt="a">'],
    ['![a](https://veko.example/a.png)', '<img src="https://veko.example/a.png" alt="a">'],
    ['![a](https://img.example/a.png)', '<a href="https://img.example/a.png" rel="noopener noreferrer">a</a>'],
  ])('draws the image %s as %s', async (md, want) => {
    const { html, unmount } = await draw(md);
    expect(html).toContain(want);
    await unmount();
  });

  it.each([
    ['[web](https://X.io/a)', 'https://x.io/a'],
    ['[plain](http://x.io)', 'http://x.io/'],
    ['[mail](mailto:desk@x.io)', null],
  ])('a click on %s opens %s', async (md, url) => {
    opened.mockClear();
    const { el, unmount } = await draw(md);
    const a = el.querySelector('a')!;
    const click = new MouseEvent('click', { bubbles: true, cancelable: true });
    await act(async () => a.dispatchEvent(click));
    expect(click.defaultPrevented).toBe(true);
    expect(opened.mock.calls).toEqual(url ? [[url]] : []);
    await unmount();
  });
});

describe('presenter choice', () => {
  it.each([
    [{ forceUpdate: { title: 'Update required' } }, 'full'],
    [{ announcement: { ...news, presentation: 'hero' } }, 'full'],
    [{ announcement: { ...news, type: 'update_required' } }, 'full'],
    [{ announcement: { ...news, type: 'maintenance' } }, 'dialog'],
  ])('%j goes to the %s presenter', async (answer, where) => {
    setFullScreenPresenter(({ content }) => <div data-presenter="full">{content.title}</div>);
    const { store } = setup(async () => json(answer));
    await store.getState().fetchConfig();
    const el = document.createElement('div');
    const root = createRoot(el);
    await act(async () => root.render(<AnnouncementPresenter store={store} />));
    expect(el.querySelector('[data-presenter="full"]') !== null).toBe(where === 'full');
    expect(el.querySelector('[role="dialog"]') !== null).toBe(where === 'dialog');
    if (where === 'dialog') {
      expect(el.querySelector('[role="dialog"]')?.getAttribute('data-accent')).toBe('#f08c2e');
      await act(async () => (el.querySelector('[data-testid="announcement-backdrop"]') as HTMLElement).click());
      expect(el.innerHTML).toBe('');
    }
    await act(async () => root.unmount());
  });
});
