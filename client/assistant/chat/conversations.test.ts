// The conversation list, opening and deleting conversations, and which view the column shows.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { flush, resetClock, setup } from './testkit';

beforeEach(resetClock);
afterEach(() => {
  vi.useRealTimers();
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
