import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { getBridge, setBridgeForTests, type CommandArgs, type ShellBridge } from './bridge';
import { READ_AHEAD_BYTES, resetUnreadBodyRegistryForTests, shellHttpFetch } from './http';
import { openKeyValueStore, StoreUnavailableError } from './store';
import { openExternal } from './opener';
import { appVersion } from './app';

type Handler = (args: CommandArgs) => unknown;

/** A fake bridge: records every command and answers from a table of handlers. */
function fakeBridge(handlers: Record<string, Handler>) {
  const sent: { cmd: string; args: CommandArgs }[] = [];
  const bridge: ShellBridge = {
    async invoke(cmd, args = {}) {
      sent.push({ cmd, args });
      const h = handlers[cmd];
      if (!h) throw `command ${cmd} not allowed`;
      return h(args);
    },
    transformCallback: () => 1,
  };
  setBridgeForTests(bridge);
  return sent;
}

afterEach(() => setBridgeForTests(undefined));

/** Sends a command straight to the installed fake, as a later caller would. */
function getBridgeInvoke() {
  return (cmd: string, args: CommandArgs) => getBridge()!.invoke(cmd, args);
}

const chunk = (bytes: number[], end = false) => [...bytes, end ? 1 : 0];

function httpHandlers(status: number, bodyChunks: number[][]): Record<string, Handler> {
  const queue = [...bodyChunks];
  return {
    'plugin:http|fetch': () => 7,
    'plugin:http|fetch_send': () => ({ status, statusText: 'X', url: 'http://127.0.0.1:3001/final', headers: [['content-type', 'application/json']], rid: 8 }),
    'plugin:http|fetch_read_body': () => queue.shift() ?? chunk([], true),
    'plugin:http|fetch_cancel': () => null,
    'plugin:http|fetch_cancel_body': () => null,
  };
}

describe('shellHttpFetch', () => {
  it('fails with "Request cancelled" and sends nothing when aborted before sending', async () => {
    const sent = fakeBridge(httpHandlers(200, []));
    const ac = new AbortController();
    ac.abort();
    await expect(shellHttpFetch('http://127.0.0.1:3001/x', { signal: ac.signal })).rejects.toThrow('Request cancelled');
    expect(sent).toEqual([]);
  });

  it('sends merged headers with caller headers winning, and the body as bytes', async () => {
    const sent = fakeBridge(httpHandlers(200, [chunk([123, 125])]));
    const res = await shellHttpFetch('http://127.0.0.1:3001/x', {
      method: 'POST',
      body: 'hi',
      headers: { 'Content-Type': 'application/json', 'X-A': '1' },
    });
    const cfg = sent[0]!.args.clientConfig as { method: string; headers: [string, string][]; data: number[] | null };
    expect(cfg.method).toBe('POST');
    expect(Object.fromEntries(cfg.headers)).toEqual({ 'content-type': 'application/json', 'x-a': '1' });
    expect(cfg.data).toEqual([104, 105]);
    expect(res.url).toBe('http://127.0.0.1:3001/final');
    await expect(res.json()).resolves.toEqual({});
  });

  it('sends null for an empty body and reads a body in chunks until the end flag', async () => {
    const sent = fakeBridge(httpHandlers(200, [chunk([0x68, 0x65]), chunk([0x6c, 0x6c, 0x6f])]));
    const res = await shellHttpFetch('http://127.0.0.1:3001/x');
    expect((sent[0]!.args.clientConfig as { data: unknown }).data).toBeNull();
    await expect(res.text()).resolves.toBe('hello');
    expect(sent.filter((s) => s.cmd === 'plugin:http|fetch_read_body')).toHaveLength(3);
  });

  it.each([204, 304])('gives %s a response without a body stream and releases its handle', async (status) => {
    const sent = fakeBridge(httpHandlers(status, []));
    const res = await shellHttpFetch('http://127.0.0.1:3001/x');
    expect(res.status).toBe(status);
    expect(res.body).toBeNull();
    expect(sent.map((s) => s.cmd)).toEqual(['plugin:http|fetch', 'plugin:http|fetch_send', 'plugin:http|fetch_cancel_body']);
  });

  it('closes an empty 200 body at the first read', async () => {
    const sent = fakeBridge(httpHandlers(200, []));
    const res = await shellHttpFetch('http://127.0.0.1:3001/x');
    const reader = res.body!.getReader();
    await expect(reader.read()).resolves.toEqual({ done: true, value: undefined });
    expect(sent.filter((s) => s.cmd === 'plugin:http|fetch_read_body')).toHaveLength(1);
  });

  it('errors the body and cancels it on abort while streaming', async () => {
    const handlers = httpHandlers(200, [chunk([1])]);
    let reads = 0;
    const sent = fakeBridge({
      ...handlers,
      // The rest of the body never comes.
      'plugin:http|fetch_read_body': (a) => (++reads === 1 ? handlers['plugin:http|fetch_read_body']!(a) : new Promise(() => {})),
    });
    const ac = new AbortController();
    const res = await shellHttpFetch('http://127.0.0.1:3001/x', { signal: ac.signal });
    const reader = res.body!.getReader();
    await reader.read();
    ac.abort();
    await expect(reader.read()).rejects.toThrow('Request cancelled');
    expect(sent.some((s) => s.cmd === 'plugin:http|fetch_cancel_body' && s.args.rid === 8)).toBe(true);
  });

  it('cancels the request when aborted while the command is in flight', async () => {
    const ac = new AbortController();
    const sent = fakeBridge({
      ...httpHandlers(200, []),
      'plugin:http|fetch': () => {
        ac.abort();
        return 7;
      },
    });
    await expect(shellHttpFetch('http://127.0.0.1:3001/x', { signal: ac.signal })).rejects.toThrow('Request cancelled');
    await Promise.resolve();
    expect(sent.map((s) => s.cmd)).toEqual(['plugin:http|fetch', 'plugin:http|fetch_cancel']);
  });

  it('errors a body that arrived whole but was not consumed yet when aborted', async () => {
    fakeBridge(httpHandlers(200, [chunk([1, 2])]));
    const ac = new AbortController();
    const res = await shellHttpFetch('http://127.0.0.1:3001/x', { signal: ac.signal });
    await vi.waitFor(() => expect(res.body).not.toBeNull());
    await new Promise((r) => setTimeout(r, 0));
    ac.abort();
    await expect(res.text()).rejects.toThrow('Request cancelled');
  });

  it('passes a refusal on as the shell error text', async () => {
    fakeBridge({ 'plugin:http|fetch': () => Promise.reject('url not allowed on the configured scope') });
    await expect(shellHttpFetch('https://elsewhere.test/')).rejects.toThrow('url not allowed on the configured scope');
  });
});

/**
 * Models the shell's handle table: the request handle ends with the transfer, a response
 * handle lives until its body was read to the end or it is closed.
 */
function shellWithHandles(status: number, bodyChunks: number[][]) {
  const live = new Set<number>();
  let next = 10;
  let lastResponse = 0;
  const queue = [...bodyChunks];
  const invalid = (rid: unknown) => Promise.reject(`resource id ${String(rid)} is invalid`);
  const close = (a: CommandArgs) => (live.delete(a.rid as number) ? null : invalid(a.rid));
  const sent = fakeBridge({
    'plugin:http|fetch': () => (live.add(next), next++),
    'plugin:http|fetch_send': (a) => {
      live.delete(a.rid as number);
      lastResponse = next++;
      live.add(lastResponse);
      return { status, statusText: 'X', url: 'http://127.0.0.1:3001/x', headers: [], rid: lastResponse };
    },
    'plugin:http|fetch_read_body': (a) => {
      if (!live.has(a.rid as number)) return invalid(a.rid);
      const c = queue.shift();
      if (c) return c;
      live.delete(a.rid as number);
      return chunk([], true);
    },
    'plugin:http|fetch_cancel_body': close,
    'plugin:resources|close': close,
  });
  return { live, sent, responseRid: () => lastResponse };
}

describe('shellHttpFetch releases what nobody reads', () => {
  it.each([
    ['a 204', 204, 'GET', []],
    ['a 304', 304, 'GET', []],
    ['a HEAD answer', 200, 'HEAD', [chunk([1, 2, 3])]],
    ['an unread body', 200, 'GET', [chunk([1, 2, 3]), chunk([4])]],
  ] as const)('%s leaves no live handle', async (_n, status, method, chunks) => {
    const shell = shellWithHandles(status, chunks.map((c) => [...c]));
    const res = await shellHttpFetch('http://127.0.0.1:3001/x', { method });
    expect(res.status).toBe(status);
    await vi.waitFor(() => expect(shell.live.size).toBe(0));
    await expect(getBridgeInvoke()('plugin:resources|close', { rid: shell.responseRid() })).rejects.toMatch(
      /^resource id \d+ is invalid$/,
    );
  });

  it('still delivers a body that was read ahead', async () => {
    const shell = shellWithHandles(200, [chunk([0x6f]), chunk([0x6b])]);
    const res = await shellHttpFetch('http://127.0.0.1:3001/x');
    await vi.waitFor(() => expect(shell.live.size).toBe(0));
    await expect(res.text()).resolves.toBe('ok');
  });

  it('cancels a body larger than the read-ahead once its response is collected', async () => {
    const collected: (() => void)[] = [];
    class FakeRegistry {
      constructor(private readonly cleanup: (held: () => void) => void) {}
      register(_target: object, held: () => void) {
        collected.push(() => this.cleanup(held));
      }
    }
    vi.stubGlobal('FinalizationRegistry', FakeRegistry);
    resetUnreadBodyRegistryForTests();
    try {
      const piece = new Array<number>(256 * 1024).fill(7);
      const shell = shellWithHandles(200, Array.from({ length: 8 }, () => chunk(piece)));
      await shellHttpFetch('http://127.0.0.1:3001/x');
      await vi.waitFor(() =>
        expect(shell.sent.filter((s) => s.cmd === 'plugin:http|fetch_read_body').length).toBeGreaterThanOrEqual(
          READ_AHEAD_BYTES / piece.length,
        ),
      );
      expect(shell.live.has(shell.responseRid())).toBe(true);
      expect(collected).toHaveLength(1);
      collected[0]!();
      expect(shell.live.size).toBe(0);
    } finally {
      vi.unstubAllGlobals();
      resetUnreadBodyRegistryForTests();
    }
  });
});

describe('key-value store wrapper', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('gives up after 3000 ms and closes the handle that arrives late', async () => {
    let deliver!: (rid: number) => void;
    const sent = fakeBridge({
      'plugin:store|load': () => new Promise<number>((r) => (deliver = r)),
      'plugin:resources|close': () => null,
    });
    const outcome = openKeyValueStore();
    await vi.advanceTimersByTimeAsync(3000);
    await expect(outcome).resolves.toEqual({ kind: 'timeout' });
    deliver(42);
    await vi.advanceTimersByTimeAsync(0);
    expect(sent.at(-1)).toEqual({ cmd: 'plugin:resources|close', args: { rid: 42 } });
    expect(sent[0]!.args).toEqual({ path: 'session.json', options: { autoSave: true, defaults: {} } });
  });

  it('saves after every write and treats a stale handle as unavailable', async () => {
    const sent = fakeBridge({
      'plugin:store|load': () => 3,
      'plugin:store|set': () => null,
      'plugin:store|save': () => null,
      'plugin:store|get': (a) => (a.key === 'k' ? ['v', true] : [null, false]),
      'plugin:store|delete': () => Promise.reject('Resource id 3 is invalid'),
    });
    const outcome = await openKeyValueStore();
    if (outcome.kind !== 'loaded') throw new Error('not loaded');
    await outcome.store.set('k', 'v');
    expect(sent.slice(1).map((s) => s.cmd)).toEqual(['plugin:store|set', 'plugin:store|save']);
    await expect(outcome.store.get('k')).resolves.toBe('v');
    await expect(outcome.store.get('other')).resolves.toBeNull();
    await expect(outcome.store.delete('k')).rejects.toBeInstanceOf(StoreUnavailableError);
  });

  it('reports no shell outside the shell', async () => {
    setBridgeForTests(null);
    await expect(openKeyValueStore()).resolves.toEqual({ kind: 'no-shell' });
  });
});

describe('link opener and app version', () => {
  const win = { open: vi.fn() };
  const toasts: unknown[] = [];
  const onToast = (e: Event) => toasts.push((e as CustomEvent).detail);
  beforeEach(() => {
    win.open.mockReset();
    toasts.length = 0;
    // Toasts travel as window events; a bare event target stands in for the window.
    const target = new EventTarget();
    target.addEventListener('veko:toast', onToast);
    vi.stubGlobal('window', target);
  });
  afterEach(() => vi.unstubAllGlobals());

  it.each([
    ['tel: through the shell', 'tel:+34911', 'tel:+34911'],
    ['non-ASCII path, percent-encoded', 'https://es.wikipedia.org/wiki/España', 'https://es.wikipedia.org/wiki/Espa%C3%B1a'],
    ['spaces in the path', 'https://example.com/a b?q=c d', 'https://example.com/a%20b?q=c%20d'],
    ['non-ASCII host, in its ASCII form', 'https://bücher.example/', 'https://xn--bcher-kva.example/'],
    ['upper-case scheme', 'HTTPS://Example.COM', 'https://example.com/'],
  ])('opens %s', async (_n, url, sentUrl) => {
    const sent = fakeBridge({ 'plugin:opener|open_url': () => null });
    await expect(openExternal(url, win)).resolves.toBe(true);
    expect(sent).toEqual([{ cmd: 'plugin:opener|open_url', args: { url: sentUrl } }]);
    expect(toasts).toEqual([]);
  });

  it.each([
    ['file:', 'file:///etc/passwd'],
    ['javascript:', 'javascript:alert(1)'],
    ['an address that does not parse', 'http://exa mple.com/'],
    ['a relative address', '/settings'],
  ])('refuses %s before any command and says so', async (_n, url) => {
    const sent = fakeBridge({ 'plugin:opener|open_url': () => null });
    await expect(openExternal(url, win)).resolves.toBe(false);
    expect(sent).toEqual([]);
    expect(win.open).not.toHaveBeenCalled();
    expect(toasts).toEqual([{ kind: 'error', message: "This link can't be opened." }]);
  });

  it('tells the user when the shell refuses, and opens a new window only when there is no shell', async () => {
    fakeBridge({ 'plugin:opener|open_url': () => Promise.reject('the opener refuses this https: address') });
    await expect(openExternal('https://x.test/', win)).resolves.toBe(false);
    expect(win.open).not.toHaveBeenCalled();
    expect(toasts).toHaveLength(1);
    setBridgeForTests(null);
    await expect(openExternal('https://x.test/ñ', win)).resolves.toBe(true);
    expect(win.open).toHaveBeenCalledWith('https://x.test/%C3%B1', '_blank', 'noopener,noreferrer');
    expect(toasts).toHaveLength(1);
  });

  it('reads the version, "0.0.0" when the command fails', async () => {
    fakeBridge({ 'plugin:app|version': () => '1.0.30' });
    await expect(appVersion()).resolves.toBe('1.0.30');
    fakeBridge({});
    await expect(appVersion()).resolves.toBe('0.0.0');
  });
});
