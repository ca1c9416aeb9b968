// The turn: building a question, applying the streamed answer to its own tab, stop and retry.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AAPL, att, BTC, clock, flush, resetClock, setup } from './testkit';

beforeEach(resetClock);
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
    clock.now += age;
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
