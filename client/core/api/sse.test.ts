import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { ApiClient, type ApiClientDeps } from './client';
import { eventsFromBlock, SseParser, type StreamEvent } from './sse';
import type { FetchFn } from './shellFetch';

const enc = new TextEncoder();

function parseAll(chunks: Uint8Array[]): StreamEvent[] {
  const out: StreamEvent[] = [];
  const p = new SseParser((e) => out.push(e));
  for (const c of chunks) p.pushBytes(c);
  p.end();
  return out;
}

describe('SseParser', () => {
  const stream =
    'data: {"toolStep":{"id":"t1","status":"running"}}\n\n' +
    ': comment\nevent: x\ndata: {"content":"Grüße – 株価 📈"}\n\n' +
    'data: {"structuredMetadata":{"a":1},"chartData":[1],"content":"€"}\n\n\n\n' +
    'data: {"type":"sources","items":[]}\n\n' +
    'data: [DONE]\n\n' +
    'data: {"content":"never finished"}';
  const bytes = enc.encode(stream);
  const whole = parseAll([bytes]);

  it('derives the events of a whole stream', () => {
    expect(whole).toEqual([
      { type: 'tool_step', data: '{"id":"t1","status":"running"}' },
      { type: 'text', data: 'Grüße – 株価 📈' },
      { type: 'metadata', data: '{"a":1}' },
      { type: 'chart_data', data: '[1]' },
      { type: 'text', data: '€' },
      { type: 'sources', data: '{"type":"sources","items":[]}' },
      { type: 'done', data: '{}' },
    ]);
  });

  it('yields the same events wherever the bytes are cut, even inside a character', () => {
    for (let i = 0; i <= bytes.length; i++) {
      for (const j of [i, Math.min(bytes.length, i + 1), Math.min(bytes.length, i + 3)]) {
        const parts = [bytes.subarray(0, i), bytes.subarray(i, j), bytes.subarray(j)];
        expect(parseAll(parts), `cut at ${i}/${j}`).toEqual(whole);
      }
    }
  });

  it('yields the same events one byte at a time', () => {
    expect(parseAll(Array.from(bytes, (b) => Uint8Array.of(b)))).toEqual(whole);
  });

  it.each<[string, string, StreamEvent[]]>([
    ['two data lines are one payload', 'data: {"content":\ndata: "b"}', [{ type: 'text', data: 'b' }]],
    ['content and done', 'data: {"content":"Hi","done":true}', [
      { type: 'text', data: 'Hi' },
      { type: 'done', data: '{"content":"Hi","done":true}' },
    ]],
    ['disclaimer stops the object', 'data: {"type":"disclaimer","content":"x","done":true}', [
      { type: 'disclaimer', data: '{"type":"disclaimer","content":"x","done":true}' },
    ]],
    ['error becomes text', 'data: {"error":"rate limited"}', [{ type: 'text', data: '\n\nError: rate limited' }]],
    ['suggestions', 'data: {"type":"suggestions","items":["a"]}', [{ type: 'suggestions', data: '{"type":"suggestions","items":["a"]}' }]],
    ['empty content yields nothing', 'data: {"content":""}', []],
    ['bad JSON is skipped', 'data: {oops', []],
    ['no data line', 'event: ping', []],
    ['blank block', '   ', []],
  ])('%s', (_n, block, expected) => {
    expect(eventsFromBlock(block)).toEqual(expected);
  });
});

// ---- streamSSE ----

type Step = number | 'network' | { events: string[]; breakAfter?: boolean };

function sseResponse(blocks: string[], breakAfter = false): Response {
  const queue = [...blocks];
  const body = new ReadableStream<Uint8Array>({
    pull(c) {
      const next = queue.shift();
      if (next !== undefined) c.enqueue(enc.encode(`data: ${next}\n\n`));
      else if (breakAfter) c.error(new TypeError('network error'));
      else c.close();
    },
  }, { highWaterMark: 0 });
  return new Response(body, { status: 200 });
}

function streamBackend(steps: Step[]) {
  const calls: RequestInit[] = [];
  const fetchFn: FetchFn = async (_url, init) => {
    calls.push(init ?? {});
    const step = steps.length > 1 ? steps.shift()! : steps[0]!;
    if (step === 'network') throw new TypeError('Failed to fetch');
    if (typeof step === 'number') return new Response('', { status: step });
    return sseResponse(step.events, step.breakAfter);
  };
  return { calls, fetchFn };
}

function streamClient(fetchFn: FetchFn, refreshOk = true) {
  const deps: ApiClientDeps = {
    baseUrl: 'http://api.test',
    isOnline: () => true,
    loadTransport: async () => null,
    webFetch: fetchFn,
    refresh: async () => {
      if (!refreshOk) throw Object.assign(new Error('x'), { status: 401 });
      return { accessToken: 'a2', refreshToken: 'r2' };
    },
    now: () => Date.now(),
  };
  const client = new ApiClient(deps);
  client.installTokenHooks({
    getAccessToken: () => 'a1',
    getRefreshToken: () => 'r1',
    onTokenRefreshed: () => undefined,
    onAuthFailed: () => undefined,
  });
  return client;
}

function run(client: ApiClient) {
  const events: string[] = [];
  const errors: Error[] = [];
  let ended = 0;
  const handle = client.streamSSE(
    '/chat/stream',
    { q: 1 },
    (e) => events.push(`${e.type}:${e.data}`),
    (e) => errors.push(e),
    () => ended++,
  );
  return { events, errors, handle, ended: () => ended };
}

describe('streamSSE', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('delivers after two 503 answers, 3 s apart', async () => {
    const { calls, fetchFn } = streamBackend([503, 503, { events: ['{"content":"ok"}'] }]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(2999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(3001);
    expect(calls).toHaveLength(3);
    expect(r.events).toEqual(['text:ok']);
    expect(r.ended()).toBe(1);
    expect(r.errors).toEqual([]);
  });

  it('resends a stream that breaks after metadata only', async () => {
    const { calls, fetchFn } = streamBackend([
      { events: ['{"structuredMetadata":{"m":1}}'], breakAfter: true },
      { events: ['{"structuredMetadata":{"m":1}}', '{"content":"hi"}'] },
    ]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(3000);
    expect(calls).toHaveLength(2);
    expect(r.events).toEqual(['metadata:{"m":1}', 'metadata:{"m":1}', 'text:hi']);
    expect(r.errors).toEqual([]);
    expect(r.ended()).toBe(1);
  });

  it('reports a break after text once, without resending', async () => {
    const { calls, fetchFn } = streamBackend([{ events: ['{"content":"partial"}'], breakAfter: true }]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(calls).toHaveLength(1);
    expect(r.errors.map((e) => e.message)).toEqual(['network error']);
    expect(r.ended()).toBe(0);
  });

  it('gives up after five retries with an SSE ApiError', async () => {
    const { calls, fetchFn } = streamBackend([502]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(16_000);
    expect(calls).toHaveLength(6);
    expect(r.errors.map((e) => e.message)).toEqual(['SSE /chat/stream: 502']);
  });

  it('renews on 401 and does not retry the resent stream', async () => {
    const { calls, fetchFn } = streamBackend([401, 503]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(20_000);
    expect(calls).toHaveLength(2);
    expect((calls[1]!.headers as Record<string, string>).Authorization).toBe('Bearer a1');
    expect(r.errors.map((e) => e.message)).toEqual(['SSE /chat/stream: 503']);
  });

  it('fails with SSE 401 when renewal fails', async () => {
    const { calls, fetchFn } = streamBackend([401]);
    const r = run(streamClient(fetchFn, false));
    await vi.advanceTimersByTimeAsync(0);
    expect(calls).toHaveLength(1);
    expect(r.errors.map((e) => e.message)).toEqual(['SSE /chat/stream: 401']);
  });

  it('calls neither callback after cancel, also while waiting to retry', async () => {
    const { calls, fetchFn } = streamBackend(['network', { events: ['{"content":"late"}'] }]);
    const r = run(streamClient(fetchFn));
    await vi.advanceTimersByTimeAsync(1000);
    r.handle.abort();
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls).toHaveLength(1);
    expect([r.events, r.errors, r.ended()]).toEqual([[], [], 0]);
  });

  it('stops delivering when cancelled mid-stream', async () => {
    let push!: (s: string) => void;
    const body = new ReadableStream<Uint8Array>({
      start(c) {
        push = (s) => c.enqueue(enc.encode(s));
      },
    });
    const client = streamClient(async () => new Response(body, { status: 200 }));
    const r = run(client);
    await vi.advanceTimersByTimeAsync(0);
    push('data: {"content":"a"}\n\n');
    await vi.advanceTimersByTimeAsync(0);
    r.handle.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect([r.events, r.errors, r.ended()]).toEqual([['text:a'], [], 0]);
  });
});
