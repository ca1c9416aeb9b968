import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import {
  CHAT_ACTIVE_TAB_KEY,
  CHAT_TABS_KEY,
  CHAT_TABS_OWNER_KEY,
  createChatStore,
  slimmerForms,
  tooLargeText,
  PROCESSING_TIMEOUT_TEXT,
  type ChatApi,
  type ChatDeps,
  type StreamEvent,
} from './chatStore';
import type { AssetRef, Attachment } from './types';

interface Stream {
  path: string;
  body: Record<string, unknown>;
  emit(type: string, data: unknown): void;
  fail(e: unknown): void;
  end(): void;
  aborted: boolean;
}

class MemoryStorage {
  map = new Map<string, string>();
  failWhenLongerThan = Infinity;
  accept: (k: string, v: string) => boolean = () => true;
  getItem(k: string) {
    return this.map.get(k) ?? null;
  }
  setItem(k: string, v: string) {
    if (v.length > this.failWhenLongerThan || !this.accept(k, v)) throw Object.assign(new Error('full'), { name: 'QuotaExceededError' });
    this.map.set(k, v);
  }
  removeItem(k: string) {
    this.map.delete(k);
  }
}

function fakeApi() {
  const streams: Stream[] = [];
  const calls: Array<{ method: string; path: string; body?: unknown }> = [];
  const routes: Record<string, (body?: unknown) => unknown> = {
    'POST /conversations': () => ({ id: 'conv-1' }),
  };
  const answer = async (method: string, path: string, body?: unknown) => {
    calls.push({ method, path, body });
    const route = routes[`${method} ${path}`];
    if (!route) throw new Error(`${method} ${path}: 404`);
    return route(body);
  };
  const api: ChatApi = {
    get: (p) => answer('GET', p) as never,
    post: (p, b) => answer('POST', p, b) as never,
    delete: (p, o) => answer('DELETE', p, o?.body) as never,
    upload: (p, form) => answer('UPLOAD', p, form) as never,
    streamSSE(path, body, onEvent, onError, onEnd) {
      const s: Stream = {
        path,
        body: body as Record<string, unknown>,
        aborted: false,
        emit(type, data) {
          if (!s.aborted) onEvent({ type, data: typeof data === 'string' ? data : JSON.stringify(data) } as StreamEvent);
        },
        fail: (e) => !s.aborted && onError?.(e),
        end: () => !s.aborted && onEnd?.(),
      };
      streams.push(s);
      return { abort: () => (s.aborted = true) };
    },
  };
  return { api, streams, calls, routes };
}

const AAPL: AssetRef = { symbol: 'AAPL', name: 'Apple', type: 'STOCK' };
const BTC: AssetRef = { symbol: 'BTC', name: 'Bitcoin', type: 'CRYPTO' };

let clock = 1_700_000_000_000;
function setup(extra: Partial<ChatDeps> = {}) {
  const f = fakeApi();
  const storage = new MemoryStorage();
  const track = vi.fn();
  const store = createChatStore({ api: f.api, storage, now: () => clock, track, ...extra });
  return { ...f, storage, track, store, s: () => store.getState() };
}

const flush = () => new Promise((r) => setTimeout(r, 0));

beforeEach(() => {
  clock = 1_700_000_000_000;
});
afterEach(() => {
  vi.useRealTimers();
});

describe('sending', () => {
  it.each([
    ['one asset', [AAPL], null, '[Context: AAPL (STOCK)]\n\nHow is it?'],
    ['two assets', [AAPL, BTC], null, '[Compare assets: AAPL (STOCK) and BTC (CRYPTO)]\n\nHow is it?'],
    [
      'persona',
      [AAPL],
      'trader',
      '[Context: AAPL (STOCK)]\n\nHow is it?\n\n[Persona: trader — entry/exit/stop levels, momentum, no thesis essays]',
    ],
    ['nothing', [], null, 'How is it?'],
  ] as const)('builds the last history element with %s', async (_n, context, persona, want) => {
    const t = setup();
    for (const a of context) t.s().addContext(a);
    t.s().setPersona(persona);
    await t.s().sendMessage('  How is it?  ');
    const body = t.streams[0].body;
    expect(t.streams[0].path).toBe('/chat/stream');
    expect(body.messages).toEqual([{ role: 'user', content: want }]);
    expect(body).toMatchObject({ conversationId: 'conv-1', useTools: true, useRAG: true, mode: 'deep', platform: 'veko', locale: 'en' });
    expect(t.s().activeTab().messages[0].content).toBe('How is it?');
  });

  it('sends the model text instead of the visible one and uses the label as title', async () => {
    const t = setup();
    await t.s().sendMessage('Short', 'Analyze this widget with a very long label that goes on', 'Long model prompt');
    const tab = t.s().activeTab();
    expect(tab.title).toBe('Analyze this widget with a very long lab...');
    expect(tab.messages[0]).toMatchObject({ content: 'Short', llmContent: 'Long model prompt', displayLabel: expect.any(String) });
    expect(t.streams[0].body.messages).toEqual([{ role: 'user', content: 'Long model prompt' }]);
  });

  it.each([
    ['4 s old', 4000, 'sec'],
    ['6 s old', 6000, undefined],
  ])('forced agent %s', async (_n, age, want) => {
    const t = setup();
    t.s().setPendingForceAgent('sec');
    clock += age;
    await t.s().sendMessage('Filings?');
    expect(t.streams[0].body.forceAgent).toBe(want);
    expect(t.s().pendingForceAgent).toBeNull();
  });

  it.each([
    ['blank text', (t: ReturnType<typeof setup>) => t.s().sendMessage('   ')],
    [
      'attachment still processing',
      async (t: ReturnType<typeof setup>) => {
        t.store.setState({ tabs: t.s().tabs.map((x) => ({ ...x, pendingAttachments: [att('a1', 'PROCESSING')] })) });
        await t.s().sendMessage('Hi');
      },
    ],
  ])('does nothing for %s', async (_n, act) => {
    const t = setup();
    await act(t);
    expect(t.streams).toHaveLength(0);
    expect(t.calls).toHaveLength(0);
  });

  it('marks the tab busy before the conversation exists, so a second send is refused', async () => {
    const t = setup();
    let release!: (v: unknown) => void;
    t.routes['POST /conversations'] = () => new Promise((r) => (release = r));
    t.s().setPendingForceAgent('sec');
    const first = t.s().sendMessage('One');
    const second = t.s().sendMessage('Two');
    release({ id: 'conv-9' });
    await Promise.all([first, second]);
    expect(t.streams).toHaveLength(1);
    expect(t.streams[0].body).toMatchObject({ conversationId: 'conv-9', forceAgent: 'sec' });
    expect(t.s().activeTab().messages.map((m) => m.content)).toEqual(['One', '']);
  });

  it('does not start the stream when stopped while the conversation is created', async () => {
    const t = setup();
    let release!: (v: unknown) => void;
    t.routes['POST /conversations'] = () => new Promise((r) => (release = r));
    const p = t.s().sendMessage('One');
    t.s().stopStreaming();
    release({ id: 'c' });
    await p;
    expect(t.streams).toHaveLength(0);
    expect(t.s().activeTab().isStreaming).toBe(false);
  });

  it('goes on without a conversation when creating one fails', async () => {
    const t = setup();
    delete t.routes['POST /conversations'];
    await t.s().sendMessage('Hi');
    expect(t.streams[0].body.conversationId).toBeUndefined();
  });

  it('sends the query, locale and the tab\'s conversation to deep research, with context and persona', async () => {
    const t = setup({ language: () => 'es' });
    t.s().addContext(AAPL);
    t.s().setPersona('pm');
    t.s().setUseSearch(true);
    await t.s().sendMessage('Outlook?');
    expect(t.streams[0].path).toBe('/chat/deep-research');
    expect(t.streams[0].body).toEqual({
      query: '[Context: AAPL (STOCK)]\n\nOutlook?\n\n[Persona: PM — risk-adjusted, position-sizing, correlation-aware]',
      locale: 'es',
      conversationId: 'conv-1',
    });
  });

  it('keeps one conversation when chat and deep research take turns', async () => {
    const t = setup();
    await t.s().sendMessage('First');
    t.streams[0].emit('done', { done: true, messageId: 'm1' });
    t.s().setUseSearch(true);
    await t.s().sendMessage('Research it');
    t.streams[1].emit('done', { done: true, messageId: 'm2' });
    t.s().setUseSearch(false);
    await t.s().sendMessage('And now?');
    expect(t.streams.map((x) => [x.path, x.body.conversationId])).toEqual([
      ['/chat/stream', 'conv-1'],
      ['/chat/deep-research', 'conv-1'],
      ['/chat/stream', 'conv-1'],
    ]);
    expect(t.calls.filter((c) => c.method === 'POST' && c.path === '/conversations')).toHaveLength(1);
  });

  it('asks deep research without a conversation when none could be created', async () => {
    const t = setup();
    delete t.routes['POST /conversations'];
    t.s().setUseSearch(true);
    await t.s().sendMessage('Research it');
    expect(t.streams[0].body).toEqual({ query: 'Research it', locale: 'en' });
  });

  it('sends ready attachments and records analytics', async () => {
    const t = setup();
    t.s().addContext(AAPL);
    t.store.setState({ tabs: t.s().tabs.map((x) => ({ ...x, pendingAttachments: [att('a1', 'READY'), att('a2', 'FAILED')] })) });
    await t.s().sendMessage('Read this');
    expect(t.streams[0].body.attachmentIds).toEqual(['a1']);
    expect(t.s().activeTab().pendingAttachments).toEqual([]);
    expect(t.s().activeTab().messages[0].attachments).toEqual([{ id: 'a1', filename: 'a1.pdf', pageCount: 3, mimeType: 'application/pdf' }]);
    expect(t.track.mock.calls).toEqual([
      ['first_query', { symbol: 'AAPL', mode: 'deep' }],
      ['use_ai_analysis', { mode: 'deep', asset_type: 'STOCK', symbol_count: 1 }],
    ]);
  });
});

function att(id: string, status: Attachment['status']): Attachment {
  return {
    id,
    filename: `${id}.pdf`,
    mimeType: 'application/pdf',
    sizeBytes: 10,
    status,
    pageCount: 3,
    errorMessage: null,
    createdAt: '',
    expiresAt: '',
  };
}

describe('receiving', () => {
  async function streaming() {
    const t = setup();
    t.routes['GET /conversations?page=1&limit=30'] = () => ({ conversations: [{ id: 'conv-1', title: 'T' }] });
    await t.s().sendMessage('Q');
    return { ...t, last: () => t.s().activeTab().messages.at(-1)! };
  }

  it('merges tool steps by key, keeping args the update lacks', async () => {
    const pushActivity = vi.fn();
    const t = setup({ pushActivity });
    await t.s().sendMessage('Q');
    const st = t.streams[0];
    st.emit('tool_step', { tool: 'get_realtime_price', displayName: 'Price', status: 'running', args: { symbol: 'NVDA' } });
    st.emit('tool_step', { tool: 'get_realtime_price', displayName: 'Price', status: 'completed', output_preview: '[1]' });
    st.emit('tool_step', { tool: 'get_news', status: 'running', synthetic: true });
    st.emit('tool_step', 'not json');
    const steps = t.s().activeTab().messages.at(-1)!.toolSteps!;
    expect(steps).toEqual([
      { tool: 'get_realtime_price', displayName: 'Price', status: 'completed', args: { symbol: 'NVDA' }, output_preview: '[1]' },
      { tool: 'get_news', status: 'running', synthetic: true },
    ]);
    expect(pushActivity).toHaveBeenCalledTimes(2);
  });

  it('appends text, de-duplicates sources, keeps suggestions and metadata, and takes the id on done', async () => {
    const t = await streaming();
    const st = t.streams[0];
    st.emit('text', 'Hello ');
    st.emit('text', 'world');
    st.emit('sources', { type: 'sources', items: [{ url: 'https://a' }, { url: 'https://b', title: 'B' }, { title: 'no url' }] });
    st.emit('sources', { type: 'sources', items: [{ url: 'https://a', title: 'again' }, { url: 'https://c' }] });
    st.emit('metadata', { confidence: 0.9 });
    st.emit('metadata', '{broken');
    st.emit('chart_data', { series: [] });
    st.emit('suggestions', { type: 'suggestions', items: ['One?', 2, 'Two?'] });
    expect(t.s().activeTab().suggestions).toEqual(['One?', 'Two?']);
    st.emit('done', { done: true, messageId: 'srv-42' });
    await flush();
    const m = t.last();
    expect(m).toMatchObject({
      id: 'srv-42',
      content: 'Hello world',
      isStreaming: false,
      metadata: { confidence: 0.9 },
      chartData: { series: [] },
      suggestions: ['One?', 'Two?'],
    });
    expect(m.sources!.map((s) => s.url)).toEqual(['https://a', 'https://b', 'https://c']);
    expect(t.s().activeTab()).toMatchObject({ isStreaming: false, abortController: null, suggestions: ['One?', 'Two?'] });
    expect(t.s().conversations).toEqual([{ id: 'conv-1', title: 'T' }]);
  });

  it('reloads the list once when the JSON done is followed by the [DONE] sentinel', async () => {
    const t = await streaming();
    const listCalls = () => t.calls.filter((c) => c.path.startsWith('/conversations?')).length;
    t.streams[0].emit('text', 'A');
    t.streams[0].emit('done', { done: true, messageId: 'srv-1', suggestions: ['Next?'] });
    t.streams[0].emit('done', '{}');
    await flush();
    expect(listCalls()).toBe(1);
    expect(t.last()).toMatchObject({ id: 'srv-1', suggestions: ['Next?'] });
    expect(t.s().activeTab().suggestions).toEqual(['Next?']);
  });

  it.each([
    ['adopts the id of the final done when creating the conversation failed', false, 'srv-conv'],
    ['keeps the id it created', true, 'conv-1'],
  ])('%s', async (_n, created, want) => {
    const onFeedbackNeeded = vi.fn();
    const t = setup({ onFeedbackNeeded });
    if (!created) delete t.routes['POST /conversations'];
    await t.s().sendMessage('Q');
    t.streams[0].emit('text', 'A');
    t.streams[0].emit('done', { done: true, conversationId: 'srv-conv' });
    expect(t.s().activeTab().conversationId).toBe(want);
    await t.s().sendMessage('Again');
    expect(t.streams[1].body.conversationId).toBe(want);
    expect(t.calls.filter((c) => c.path === '/conversations')).toHaveLength(1);
  });

  it('routes events to their own tab and drops those of a closed tab', async () => {
    const t = setup();
    t.routes['POST /conversations'] = (() => {
      let n = 0;
      return () => ({ id: `c${++n}` });
    })();
    await t.s().sendMessage('First tab');
    const firstTab = t.s().activeTabId;
    t.s().newTab(); // stops the first stream
    await t.s().sendMessage('Second tab');
    const secondTab = t.s().activeTabId;
    t.s().newTab();
    await t.s().sendMessage('Third tab');
    t.s().switchTab(secondTab);
    t.streams[2].emit('text', 'for third');
    t.s().closeTab(secondTab);
    t.streams[1].emit('text', 'lost');
    const contents = t.s().tabs.map((x) => x.messages.at(-1)!.content);
    expect(contents).toEqual(['', 'for third']);
    expect(t.streams[0].aborted && t.streams[1].aborted).toBe(true);
    expect(t.s().tabs[0].id).toBe(firstTab);
  });

  it('ends quietly without done, keeping text and not reloading the list', async () => {
    const t = await streaming();
    t.streams[0].emit('text', 'part');
    t.streams[0].end();
    expect(t.last()).toMatchObject({ content: 'part', isStreaming: false });
    expect(t.s().activeTab().isStreaming).toBe(false);
    expect(t.calls.some((c) => c.path.startsWith('/conversations?'))).toBe(false);
  });

  it.each([
    ['before any text', '', 'Error: SSE /chat/stream: 500'],
    ['after some text', 'partial', 'partial'],
  ])('a failure %s', async (_n, text, want) => {
    const t = await streaming();
    if (text) t.streams[0].emit('text', text);
    t.streams[0].fail(new Error('SSE /chat/stream: 500'));
    expect(t.last()).toMatchObject({ content: want, isStreaming: false });
    expect(t.s().activeTab().isStreaming).toBe(false);
  });

  it('stop keeps the partial answer; later events are ignored', async () => {
    const t = await streaming();
    t.streams[0].emit('text', 'partial');
    t.s().stopStreaming();
    expect(t.streams[0].aborted).toBe(true);
    expect(t.last()).toMatchObject({ content: 'partial', isStreaming: false });
    expect(t.s().activeTab()).toMatchObject({ isStreaming: false, abortController: null });
  });

  it('retry removes the failed pair and sends the question again', async () => {
    const t = await streaming();
    t.streams[0].fail(new Error('No internet connection'));
    expect(t.last().content).toBe('Error: No internet connection');
    await t.s().retryMessage('Q');
    const msgs = t.s().activeTab().messages;
    expect(msgs.map((m) => [m.role, m.content])).toEqual([
      ['user', 'Q'],
      ['assistant', ''],
    ]);
    expect(t.streams).toHaveLength(2);
    expect(t.streams[1].body.messages).toEqual([{ role: 'user', content: 'Q' }]);
  });
});

describe('tabs and saving', () => {
  it('closing tabs: the only one, and the active middle one', () => {
    const t = setup();
    const only = t.s().activeTabId;
    t.s().closeTab(only);
    expect(t.s().tabs).toHaveLength(1);
    expect(t.s().tabs[0]).toMatchObject({ title: 'New Chat' });
    expect(t.s().tabs[0].id).not.toBe(only);
    t.s().newTab();
    t.s().newTab();
    const [a, b, c] = t.s().tabs.map((x) => x.id);
    t.s().switchTab(b);
    t.s().closeTab(b);
    expect(t.s().activeTabId).toBe(c);
    t.s().closeTab(c);
    expect(t.s().activeTabId).toBe(a);
  });

  it('saves 500 ms after the last change, never while streaming', async () => {
    vi.useFakeTimers();
    const t = setup();
    t.s().addContext(AAPL);
    vi.advanceTimersByTime(400);
    t.s().addContext(BTC);
    vi.advanceTimersByTime(400);
    expect(t.storage.getItem(CHAT_TABS_KEY)).toBeNull();
    vi.advanceTimersByTime(100);
    expect(JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!)[0].currentContext).toHaveLength(2);
    expect(t.storage.getItem(CHAT_ACTIVE_TAB_KEY)).toBe(t.s().activeTabId);

    await t.s().sendMessage('Q');
    t.streams[0].emit('text', 'partial');
    vi.advanceTimersByTime(2000);
    expect(JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!)[0].messages).toEqual([]);
    t.streams[0].emit('done', {});
    vi.advanceTimersByTime(500);
    const saved = JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!)[0].messages;
    expect(saved.map((m: { content: string }) => m.content)).toEqual(['Q', 'partial']);
    expect(saved[1].isStreaming).toBeUndefined();
    t.store.dispose();
  });

  it('restores tabs idle, falls back to a fresh tab and to the first tab', () => {
    const storage = new MemoryStorage();
    storage.setItem(
      CHAT_TABS_KEY,
      JSON.stringify([
        { id: 'tab-1', conversationId: 'c1', title: 'Old', messages: [{ id: 'm1', role: 'assistant', content: 'x', timestamp: 1, isStreaming: true }] },
        { id: 'tab-2', title: 'Two', messages: [] },
      ]),
    );
    storage.setItem(CHAT_ACTIVE_TAB_KEY, 'tab-gone');
    const store = createChatStore({ api: fakeApi().api, storage });
    const s = store.getState();
    expect(s.tabs.map((x) => x.id)).toEqual(['tab-1', 'tab-2']);
    expect(s.activeTabId).toBe('tab-1');
    expect(s.tabs[0].messages[0]).toMatchObject({ isStreaming: false, toolSteps: [] });
    expect(s.tabs[0]).toMatchObject({ isStreaming: false, streamStartedAt: 0, pendingAttachments: [] });

    for (const raw of ['[]', 'not json']) {
      storage.setItem(CHAT_TABS_KEY, raw);
      const fresh = createChatStore({ api: fakeApi().api, storage }).getState();
      expect(fresh.tabs).toHaveLength(1);
      expect(fresh.tabs[0].title).toBe('New Chat');
    }
  });

  it('saves a trimmed copy when storage is full instead of keeping stale tabs', () => {
    const warn = vi.fn();
    const onSaveFailed = vi.fn();
    const t = setup({ warn, onSaveFailed });
    const big = 'p'.repeat(5000);
    const steps = [{ tool: 'get_news', status: 'completed', output_preview: big }];
    t.store.setState({
      tabs: t.s().tabs.map((x) => ({
        ...x,
        conversationId: 'c1',
        messages: [
          { id: 'u', role: 'user', content: 'Q', timestamp: 1 },
          { id: 'a', role: 'assistant', content: 'A', timestamp: 2, toolSteps: steps },
        ],
      })),
    });
    t.storage.failWhenLongerThan = 2000;
    t.s().saveNow();
    const saved = JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!);
    expect(saved[0].messages[1].toolSteps[0]).toEqual({ tool: 'get_news', status: 'completed' });
    t.s().saveNow();
    expect(warn).toHaveBeenCalledTimes(1);
    expect(onSaveFailed).not.toHaveBeenCalled();
    t.storage.failWhenLongerThan = 10;
    t.s().saveNow();
    expect(onSaveFailed).toHaveBeenCalledTimes(1);
  });

  const longTab = (id: string, conversationId: string | null, n = 30) => ({
    id,
    conversationId,
    title: id,
    currentContext: [],
    suggestions: [],
    messages: Array.from({ length: n }, (_, i) => ({
      id: `${id}-m${i}`,
      role: (i % 2 ? 'assistant' : 'user') as 'user' | 'assistant',
      content: `message ${i}`,
      timestamp: i,
      chartData: { i },
    })),
  });

  it.each([
    ['with a conversation: cut last, after the old tabs are gone', 'c2', 20],
    ['without one: never cut, it could not be fetched again', null, 30],
  ])('slimmer forms %s', (_n, conversationId, kept) => {
    const forms = slimmerForms([longTab('old', 'c1'), longTab('active', conversationId)], 'active');
    const last = forms.at(-1)!;
    expect(last.map((t) => t.id)).toEqual(['active']);
    expect(last[0].messages).toHaveLength(kept);
    expect(last[0].trimmed).toBe(kept < 30 ? true : undefined);
    // Every earlier form keeps all messages; charts go from older messages only.
    for (const form of forms.slice(0, kept < 30 ? -1 : undefined)) for (const t of form) expect(t.messages).toHaveLength(30);
    expect(forms[1][0].messages.filter((m) => m.chartData)).toHaveLength(4);
  });

  it('a tab restored from a cut copy fetches the whole conversation when opened again', async () => {
    const t = setup({ warn: vi.fn() });
    const full = longTab('t1', 'c1').messages;
    t.store.setState({
      tabs: [
        { ...t.s().tabs[0], id: 't0', conversationId: 'c0' },
        { ...t.s().tabs[0], id: 't1', conversationId: 'c1', messages: full.map((m) => ({ ...m, isStreaming: false })) },
      ],
      activeTabId: 't1',
    });
    // Only the cut copy of the active tab fits.
    t.storage.accept = (k, v) => k !== CHAT_TABS_KEY || JSON.parse(v).every((x: { messages: unknown[] }) => x.messages.length <= 20);
    t.s().saveNow();
    const saved = JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!);
    expect(saved).toMatchObject([{ id: 't1', trimmed: true }]);
    expect(saved[0].messages[0].content).toBe('message 10');

    const f = fakeApi();
    f.routes['GET /conversations/c1'] = () => ({
      messages: full.map((m) => ({ id: m.id, role: m.role === 'user' ? 'USER' : 'ASSISTANT', content: m.content })),
    });
    const onFeedbackNeeded = vi.fn();
    const again = createChatStore({ api: f.api, storage: t.storage, onFeedbackNeeded });
    expect(again.getState().activeTab().messages).toHaveLength(20);
    again.getState().newTab();
    await again.getState().loadConversation('c1');
    await again.getState().loadConversation('c1');
    expect(again.getState().tabs).toHaveLength(2);
    expect(again.getState().activeTab().messages.map((m) => m.content)).toEqual(full.map((m) => m.content));
    expect(f.calls.filter((c) => c.path === '/conversations/c1')).toHaveLength(1);
    expect(onFeedbackNeeded).toHaveBeenCalledWith('c1');
    t.storage.accept = () => true;
    again.getState().saveNow();
    expect(JSON.parse(t.storage.getItem(CHAT_TABS_KEY)!)[0].trimmed).toBeUndefined();
  });

  it('sets aside the stored tabs of another account, keeps them for the same one', () => {
    const t = setup();
    t.s().addContext(AAPL);
    t.s().adoptUser('u1');
    t.s().saveNow();
    expect(t.storage.getItem(CHAT_TABS_OWNER_KEY)).toBe('u1');
    const again = createChatStore({ api: fakeApi().api, storage: t.storage });
    again.getState().adoptUser('u1');
    expect(again.getState().tabs[0].currentContext).toEqual([AAPL]);
    const other = createChatStore({ api: fakeApi().api, storage: t.storage });
    other.getState().adoptUser('u2');
    expect(other.getState().tabs).toHaveLength(1);
    expect(other.getState().tabs[0].currentContext).toEqual([]);
  });
});

describe('conversations', () => {
  it('opens a conversation once, mapping roles and dropping system messages', async () => {
    const onFeedbackNeeded = vi.fn();
    const t = setup({ onFeedbackNeeded });
    t.routes['GET /conversations/c7'] = () => ({
      title: '',
      messages: [
        { id: 's', role: 'SYSTEM', content: 'sys', createdAt: '2026-01-01T00:00:00Z' },
        { id: 'u', role: 'USER', content: 'What about NVDA and its guidance for next year?', createdAt: '2026-01-01T00:00:01Z' },
        { id: 'a', role: 'ASSISTANT', content: 'Answer', createdAt: '2026-01-01T00:00:02Z', chartData: { x: 1 } },
      ],
    });
    await Promise.all([t.s().loadConversation('c7'), t.s().loadConversation('c7')]);
    await t.s().loadConversation('c7');
    expect(t.s().tabs).toHaveLength(2);
    const tab = t.s().activeTab();
    expect(tab.title).toBe('What about NVDA and its guidance for nex');
    expect(tab.messages.map((m) => [m.role, m.content])).toEqual([
      ['user', 'What about NVDA and its guidance for next year?'],
      ['assistant', 'Answer'],
    ]);
    expect(tab.messages[1].chartData).toEqual({ x: 1 });
    expect(tab.messages[0].timestamp).toBe(Date.parse('2026-01-01T00:00:01Z'));
    expect(onFeedbackNeeded).toHaveBeenCalledWith('c7');
  });

  it('activates and loads feedback when another request opened the conversation meanwhile', async () => {
    const onFeedbackNeeded = vi.fn();
    const t = setup({ onFeedbackNeeded });
    let release!: (v: unknown) => void;
    t.routes['GET /conversations/c7'] = () => new Promise((r) => (release = r));
    const loading = t.s().loadConversation('c7');
    await flush();
    t.s().newTab();
    const other = t.s().activeTabId;
    t.store.setState({ tabs: t.s().tabs.map((x) => (x.id === other ? { ...x, conversationId: 'c7' } : x)) });
    t.s().newTab();
    release({ messages: [] });
    await loading;
    expect(t.s().tabs).toHaveLength(3);
    expect(t.s().activeTabId).toBe(other);
    expect(onFeedbackNeeded).toHaveBeenCalledWith('c7');
  });

  it('removes a conversation and its tab only when the delete succeeds', async () => {
    const t = setup();
    t.store.setState({ conversations: [{ id: 'c1' }, { id: 'c2' }], tabs: t.s().tabs.map((x) => ({ ...x, conversationId: 'c1' })) });
    await t.s().removeConversation('c2');
    expect(t.s().conversations).toHaveLength(2);
    t.routes['DELETE /conversations/c1'] = () => undefined;
    await t.s().removeConversation('c1');
    expect(t.s().conversations).toEqual([{ id: 'c2' }]);
    expect(t.s().tabs[0].conversationId).toBeNull();
  });

  it('lists from conversations or data and clears the flag on failure', async () => {
    const t = setup();
    t.routes['GET /conversations?page=1&limit=30'] = () => ({ data: [{ id: 'x' }] });
    await t.s().loadConversations();
    expect(t.s().conversations).toEqual([{ id: 'x' }]);
    delete t.routes['GET /conversations?page=1&limit=30'];
    await t.s().loadConversations();
    expect(t.s()).toMatchObject({ conversations: [{ id: 'x' }], conversationsLoading: false });
  });
});

describe('attachments', () => {
  const file = (name: string, type: string, size: number) => {
    const f = new File(['x'], name, { type });
    Object.defineProperty(f, 'size', { value: size });
    return f;
  };

  it('fails unaccepted and too-large files without uploading them', async () => {
    const t = setup();
    await t.s().attachFiles([file('a.exe', 'application/x-msdownload', 10), file('big.pdf', 'application/pdf', 21 * 1024 * 1024)]);
    const staged = t.s().activeTab().pendingAttachments;
    expect(staged.map((a) => [a.status, a.errorMessage])).toEqual([
      ['FAILED', 'Unsupported file type. Use PDF, PNG, JPG, WEBP, or AVIF.'],
      ['FAILED', tooLargeText(20)],
    ]);
    expect(staged[0].id).toMatch(/^tmp_[0-9a-z]{8}$/);
    expect(t.calls).toHaveLength(0);
  });

  it('polls while processing with growing waits, then gives up after 90 s', async () => {
    vi.useFakeTimers();
    const t = setup();
    t.routes['UPLOAD /attachments/upload'] = () => ({ ...att('srv-1', 'PROCESSING'), filename: 'doc.pdf' });
    const polls: number[] = [];
    t.routes['GET /attachments/srv-1'] = () => {
      polls.push(clock);
      return att('srv-1', 'PROCESSING');
    };
    const started = clock;
    const done = t.s().attachFiles([file('doc.pdf', 'application/pdf', 1000)]);
    for (let i = 0; i < 200; i++) {
      clock += 500;
      await vi.advanceTimersByTimeAsync(500);
    }
    await done;
    expect(polls.slice(0, 5).map((p) => p - started)).toEqual([1000, 3000, 6000, 10000, 15000]);
    const [a] = t.s().activeTab().pendingAttachments;
    expect(a).toMatchObject({ id: 'srv-1', status: 'FAILED', errorMessage: PROCESSING_TIMEOUT_TEXT });
    t.store.dispose();
  });

  it('becomes READY after polling; removing a temporary one sends no delete', async () => {
    vi.useFakeTimers();
    const t = setup();
    const releases: Array<(v: unknown) => void> = [];
    t.routes['UPLOAD /attachments/upload'] = () => new Promise((r) => releases.push(r));
    const pending = t.s().attachFiles([file('a.png', 'image/png', 10), file('b.pdf', 'application/pdf', 10)]);
    await vi.advanceTimersByTimeAsync(0);
    const [first, second] = t.s().activeTab().pendingAttachments;
    t.s().removeAttachment(first.id);
    expect(t.calls.filter((c) => c.method === 'DELETE')).toHaveLength(0);
    t.routes['GET /attachments/srv-b'] = () => att('srv-b', 'READY');
    releases[0]({ ...att('srv-a', 'READY') });
    releases[1]({ ...att('srv-b', 'PROCESSING') });
    await vi.advanceTimersByTimeAsync(1000);
    await pending;
    const staged = t.s().activeTab().pendingAttachments;
    expect(staged.map((a) => [a.id, a.status])).toEqual([['srv-b', 'READY']]);
    expect(second.id).toMatch(/^tmp_/);
    t.routes['DELETE /attachments/srv-b'] = () => undefined;
    t.s().removeAttachment('srv-b');
    expect(t.calls.at(-1)).toMatchObject({ method: 'DELETE', path: '/attachments/srv-b' });
    t.store.dispose();
  });
});

describe('memory view state', () => {
  it.each([
    ['switching tab', (t: ReturnType<typeof setup>, other: string) => t.s().switchTab(other), false],
    ['a new chat', (t: ReturnType<typeof setup>) => t.s().newTab(), false],
    ['opening a conversation', (t: ReturnType<typeof setup>) => t.s().loadConversation('c1'), false],
    ['opening the history', (t: ReturnType<typeof setup>) => t.s().toggleHistory(), false],
    ['closing the active tab', (t: ReturnType<typeof setup>) => t.s().closeTab(t.s().activeTabId), false],
    ['closing another tab', (t: ReturnType<typeof setup>, other: string) => t.s().closeTab(other), true],
    ['going back to the conversation', (t: ReturnType<typeof setup>) => t.s().showConversation(), false],
  ])('after %s the memory view is open: %s', async (_n, act, stays) => {
    const t = setup();
    t.routes['GET /conversations/c1'] = () => ({ messages: [] });
    const other = t.s().activeTabId;
    t.s().newTab();
    t.s().openMemory({ symbol: 'NVDA' });
    expect(t.s()).toMatchObject({ memoryOpen: true, memoryRequest: { symbol: 'NVDA' } });
    await act(t, other);
    expect(t.s().memoryOpen).toBe(stays);
    expect(t.s().memoryRequest !== null).toBe(stays);
  });

  it('each request is a new object, so the same one asked twice applies again', () => {
    const t = setup();
    t.s().openMemory({ all: true });
    const first = t.s().memoryRequest;
    t.s().openMemory({ all: true });
    expect(t.s().memoryRequest).toEqual(first);
    expect(t.s().memoryRequest).not.toBe(first);
    t.s().closeMemory();
    expect(t.s()).toMatchObject({ memoryOpen: false, memoryRequest: null });
  });
});
