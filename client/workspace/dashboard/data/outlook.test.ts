// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { createOutlookParser, openOutlookStream, OUTLOOK_PATH, type OutlookEvent } from './outlook';

const enc = new TextEncoder();
const BODY =
  'data: {"type":"data","section":"macro_indicators","data":{"vix":{"level":14.2}}}\n\n' +
  ': comment\nevent: x\ndata: {"type":"summary_chunk",\ndata:"content":"Índices ↑"}\n\n' +
  'data: not json\n\n' +
  'data: [DONE]\n\n' +
  'data: [1,2]\n\n' +
  'data: {"type":"done","generatedAt":"2026-01-05T12:00:00Z"}\n\n' +
  'data: {"type":"tail without separator"}';
const WANT = [
  { type: 'data', section: 'macro_indicators', data: { vix: { level: 14.2 } } },
  { type: 'summary_chunk', content: 'Índices ↑' },
  { type: 'done', generatedAt: '2026-01-05T12:00:00Z' },
];

/** The body's bytes cut into pieces of `size` (mid-line, mid-separator, mid-UTF-8). */
function pieces(size: number): Uint8Array[] {
  const bytes = enc.encode(BODY);
  const out: Uint8Array[] = [];
  for (let i = 0; i < bytes.length; i += size) out.push(bytes.slice(i, i + size));
  return out;
}

function collect() {
  const events: OutlookEvent[] = [];
  const malformed: string[] = [];
  let resolve!: (v: { events: OutlookEvent[]; error?: Error; done: boolean }) => void;
  const result = new Promise<{ events: OutlookEvent[]; error?: Error; done: boolean }>((r) => (resolve = r));
  return {
    events,
    malformed,
    result,
    cb: {
      onEvent: (e: OutlookEvent) => events.push(e),
      onMalformed: (data: string) => malformed.push(data),
      onError: (error: Error) => resolve({ events, error, done: false }),
      onComplete: () => resolve({ events, done: true }),
    },
  };
}

describe('outlook stream parsing', () => {
  it.each([1, 2, 3, 7, 64, 10_000])('pieces of %d bytes give the same events', async (size) => {
    const c = collect();
    const fetch = async () =>
      new Response(new ReadableStream({ start: (ctl) => (pieces(size).forEach((p) => ctl.enqueue(p)), ctl.close()) }), { status: 200 });
    openOutlookStream(c.cb, { fetch, baseUrl: 'http://x' });
    expect(await c.result).toEqual({ events: WANT, done: true });
    expect(c.malformed).toEqual(['not json']);
  });

  it('separators straddling fed texts are found', () => {
    const got: OutlookEvent[] = [];
    const p = createOutlookParser((e) => got.push(e));
    for (const t of ['data: {"a":1}\n', '\ndata: {"b":2}\r\n', '\r\n\n', 'data: {"c":3}\n\n']) p.pushText(t);
    expect(got).toEqual([{ a: 1 }, { b: 2 }, { c: 3 }]);
  });

  it.each([
    [503, 'Market outlook stream: 503'],
    [204, 'Market outlook stream: 204'],
  ])('status %d without a readable body fails with "%s"', async (status, message) => {
    const c = collect();
    openOutlookStream(c.cb, { fetch: async () => new Response(status === 204 ? null : 'x', { status }), baseUrl: '' });
    expect((await c.result).error?.message).toBe(message);
  });

  it('a broken transfer calls the error callback; cancelling ends silently', async () => {
    const c = collect();
    openOutlookStream(c.cb, { fetch: () => Promise.reject(new TypeError('Failed to fetch')), baseUrl: '' });
    expect((await c.result).error?.message).toBe('Failed to fetch');

    const onEvent = vi.fn();
    const onError = vi.fn();
    const onComplete = vi.fn();
    let feed!: ReadableStreamDefaultController<Uint8Array>;
    let signal: AbortSignal | undefined;
    const cancel = openOutlookStream(
      { onEvent, onError, onComplete },
      {
        fetch: async (_u, init) => {
          signal = init.signal ?? undefined;
          return new Response(new ReadableStream({ start: (ctl) => void (feed = ctl) }), { status: 200 });
        },
        baseUrl: '',
      },
    );
    await vi.waitFor(() => expect(feed).toBeDefined());
    feed.enqueue(enc.encode('data: {"type":"summary_chunk","content":"a"}\n\n'));
    await vi.waitFor(() => expect(onEvent).toHaveBeenCalledTimes(1));
    cancel();
    expect(signal?.aborted).toBe(true);
    feed.enqueue(enc.encode('data: {"type":"summary_chunk","content":"b"}\n\n'));
    feed.error(new TypeError('network error'));
    await new Promise((r) => setTimeout(r, 0));
    expect(onEvent).toHaveBeenCalledTimes(1);
    expect(onError).not.toHaveBeenCalled();
    expect(onComplete).not.toHaveBeenCalled();
  });
});

describe('transport', () => {
  afterEach(() => {
    vi.unstubAllGlobals();
    delete (window as { __VEKO__?: unknown }).__VEKO__;
  });

  /** Loads the module the way the app does, in the shell or in a plain browser. */
  async function load(inShell: boolean) {
    vi.resetModules();
    const commands: Array<[string, Record<string, unknown> | undefined]> = [];
    const webFetch = vi.fn(async (_input: RequestInfo | URL, _init?: RequestInit) => new Response(BODY, { status: 200 }));
    vi.stubGlobal('fetch', webFetch);
    if (inShell) {
      Object.assign(window, { __VEKO__: {} });
      const bridge = await import('../../../core/shell/bridge');
      const chunks = pieces(5).map((p) => [...p, 0]);
      chunks.push([1]);
      bridge.setBridgeForTests({
        async invoke(cmd, args) {
          commands.push([cmd, args]);
          if (cmd === 'plugin:http|fetch') return 7;
          if (cmd === 'plugin:http|fetch_send') return { status: 200, statusText: 'OK', url: 'x', headers: [], rid: 8 };
          if (cmd === 'plugin:http|fetch_read_body') return chunks.shift();
          return null;
        },
        transformCallback: () => 1,
      });
    }
    const mod = await import('./outlook');
    const { API_URL } = await import('../../../core/config');
    return { mod, commands, webFetch, API_URL };
  }

  it.each([true, false])('in the shell: %s — one GET with the event-stream header and no token', async (inShell) => {
    const { mod, commands, webFetch, API_URL } = await load(inShell);
    const c = collect();
    mod.openOutlookStream(c.cb);
    expect(await c.result).toEqual({ events: WANT, done: true });
    if (inShell) {
      expect(webFetch).not.toHaveBeenCalled();
      const cfg = commands.find(([cmd]) => cmd === 'plugin:http|fetch')![1]!.clientConfig as { method: string; url: string; headers: [string, string][] };
      expect(cfg.method).toBe('GET');
      expect(cfg.url).toBe(API_URL + OUTLOOK_PATH);
      expect(Object.fromEntries(cfg.headers)).toEqual({ accept: 'text/event-stream' });
    } else {
      expect(commands).toEqual([]);
      expect(webFetch).toHaveBeenCalledTimes(1);
      const [url, init] = webFetch.mock.calls[0]!;
      expect(url).toBe(API_URL + OUTLOOK_PATH);
      expect(init?.headers).toEqual({ Accept: 'text/event-stream' });
    }
  });
});
