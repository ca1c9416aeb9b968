// The tabs: closing, saving after the last change (slimmer when storage is full), restoring, owners.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { CHAT_ACTIVE_TAB_KEY, CHAT_TABS_KEY, CHAT_TABS_OWNER_KEY, createChatStore, slimmerForms } from '../chatStore';
import { AAPL, BTC, fakeApi, MemoryStorage, resetClock, setup } from './testkit';

beforeEach(resetClock);
afterEach(() => {
  vi.useRealTimers();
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
