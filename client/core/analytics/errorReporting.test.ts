import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it, vi } from 'vitest';
import { createErrorReporting } from './errorReporting';
import { prepareReport, scrubRecordingFrame, scrubReplayRecord, shouldDropReport } from './reportFilters';
import { ApiError } from '../api/errors';

type Ev = Parameters<typeof shouldDropReport>[0];

const exception = (type: string, value: string, filename = 'veko-app://localhost/assets/index.js'): Ev => ({
  type: undefined,
  exception: { values: [{ type, value, stacktrace: { frames: [{ filename, function: 'f' }] } }] },
});

describe('which reports are dropped', () => {
  it.each([
    ['an API refusal (GET answered 404)', exception('ApiError', 'GET /assets/XYZ/profile: 404'), undefined, true],
    ['the same failure answered 500', exception('ApiError', 'GET /assets/XYZ/profile: 500'), undefined, false],
    ['a POST answered 449 (top of the refused range)', exception('Error', 'POST /chat/feedback: 449'), undefined, true],
    ['a POST answered 450', exception('Error', 'POST /chat/feedback: 450'), undefined, false],
    ['a stale shell resource', exception('Error', 'Resource ID 42 is invalid'), undefined, true],
    ['an undefined global', exception('ReferenceError', 'gtag is not defined'), undefined, true],
    ['a hook name missing in an old web view', exception('ReferenceError', "Can't find variable: useEffect"), undefined, true],
    ['the bridge going away during a reload', exception('TypeError', "Cannot read properties of undefined (reading 'transformCallback')"), undefined, true],
    ['the bridge marker', exception('TypeError', 'window.__VEKO__.invoke is not a function'), undefined, true],
    ['a shell transport error', exception('Error', 'Error sending request for URL (https://api.veko.example/x)'), undefined, true],
    ['an embedded widget frame', exception('TypeError', 'x is null', 'https://s3.example.com/embed-widget-ticker-tape.js'), undefined, true],
    ['a widget frame losing its window', exception('Error', 'contentWindow is not available'), undefined, true],
    ['a page served from a development host', exception('TypeError', 'x is null'), 'http://127.0.0.1:5173/', true],
    ['a page on localhost without a port', exception('TypeError', 'x is null'), 'http://localhost/index.html', true],
    ['the application page', exception('TypeError', 'x is null'), 'veko-app://localhost/', false],
    ['a host that only starts with localhost', exception('TypeError', 'x is null'), 'https://localhost.example.com/', false],
  ] as const)('%s → dropped %s', (_label, event, page, dropped) => {
    expect(shouldDropReport(event, page)).toBe(dropped);
  });

  it('prefers the report\'s own request address over the page address', () => {
    const event = { ...exception('TypeError', 'x is null'), request: { url: 'veko-app://localhost/' } };
    expect(shouldDropReport(event, 'http://localhost:3000/')).toBe(false);
  });
});

describe('what a kept report still carries', () => {
  it('has tokens, addresses, query strings and written text removed', () => {
    const event: Ev = {
      type: undefined,
      message: 'refresh failed for ann@example.com',
      exception: {
        values: [
          {
            type: 'Error',
            value: 'GET https://api.veko.example/auth/google/poll?session=s3cr3t failed with Bearer abc.def.ghi',
            stacktrace: { frames: [{ filename: 'veko-app://localhost/assets/index.js?v=1#frag', vars: { token: 'x' } }] },
          },
        ],
      },
      request: { url: 'https://web.veko.example/#auth-callback?accessToken=AT&refreshToken=RT', headers: { Authorization: 'Bearer AT', 'User-Agent': 'UA' } },
      breadcrumbs: [
        { category: 'fetch', data: { url: 'https://api.veko.example/assets/search?q=my+secret+plan', method: 'GET', status_code: 200 } },
        { category: 'console', message: 'sending {"accessToken":"AT2"}', data: { arguments: [{ content: 'What should I buy?' }] } },
      ],
      extra: { content: 'What should I buy?', password: 'hunter2', count: 3 },
      contexts: { react: { componentStack: '\n    at Composer' }, chat: { messages: ['What should I buy?'] } },
      user: { id: 'u-1', email: 'ann@example.com', username: 'ann' },
      tags: { feature: 'updater', op: 'check' },
    };
    const out = prepareReport(event, 'veko-app://localhost/');
    const text = JSON.stringify(out);
    for (const secret of ['ann@example.com', 's3cr3t', 'abc.def.ghi', 'AT&', '"AT2"', 'hunter2', 'What should I buy', 'my+secret', 'Bearer AT']) {
      expect(text).not.toContain(secret);
    }
    expect(out?.exception?.values?.[0].value).toBe('GET https://api.veko.example/auth/google/poll failed with Bearer [Filtered]');
    expect(out?.request).toEqual({ url: 'https://web.veko.example/', headers: { 'User-Agent': 'UA' } });
    expect(out?.breadcrumbs?.[0].data).toEqual({ url: 'https://api.veko.example/assets/search', method: 'GET', status_code: 200 });
    expect(out?.extra).toEqual({ content: '[Filtered]', password: '[Filtered]', count: 3 });
    expect(out?.user).toEqual({ id: 'u-1', ip_address: undefined });
    expect(out?.tags).toEqual({ feature: 'updater', op: 'check' });
    expect(out?.contexts?.react).toEqual({ componentStack: '\n    at Composer' });
  });
});

describe('what a replay carries', () => {
  it('keeps the visited addresses without query strings and fragments', () => {
    const record = { type: 'replay_event', urls: ['https://web.veko.example/#auth-callback?accessToken=AT', 'veko-app://localhost/?s=1'], request: { url: 'https://web.veko.example/?code=C' } };
    expect(scrubReplayRecord(record)).toEqual({ type: 'replay_event', urls: ['https://web.veko.example/', 'veko-app://localhost/'], request: { url: 'https://web.veko.example/' } });
    const report = { type: undefined, request: { url: 'https://x.example/?q=1' } };
    expect(scrubReplayRecord(report)).toBe(report);
  });

  it('scrubs the breadcrumb and span frames it records', () => {
    const frame = {
      type: 5,
      timestamp: 1,
      data: { tag: 'breadcrumb', payload: { category: 'fetch', message: 'GET /auth/google/poll?session=abc123', data: { url: 'https://api.veko.example/x?token=T1' } } },
    };
    const text = JSON.stringify(scrubRecordingFrame(frame));
    expect(text).not.toContain('abc123');
    expect(text).not.toContain('T1');
    expect(text).toContain('https://api.veko.example/x');
  });
});

describe('the reporting service against a local sink', () => {
  let server: Server;
  let port = 0;
  const envelopes: { path: string; items: unknown[] }[] = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        const lines = Buffer.concat(chunks).toString('utf8').split('\n').filter(Boolean);
        envelopes.push({ path: req.url ?? '', items: lines.map((l) => { try { return JSON.parse(l); } catch { return l; } }) });
        res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
        res.end('{}');
      });
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    port = (server.address() as AddressInfo).port;
  });
  afterAll(() => new Promise<void>((ok) => server.close(() => ok())));

  it('receives a scrubbed report with the feature tags, and no expected refusal', async () => {
    const reporting = createErrorReporting({
      dsn: `http://publickey@127.0.0.1:${port}/42`,
      environment: 'production',
      load: () => import('@sentry/browser'),
      pageUrl: () => 'veko-app://localhost/',
    });
    reporting.init();
    // Reported while the SDK is still loading: held, then sent.
    reporting.capture(new Error('download failed: Bearer tok-SECRET-123 for https://dl.veko.example/v2.deb?sig=abc'), {
      tags: { feature: 'updater', op: 'download_and_install' },
      contexts: { chat: { content: 'Is NVDA overvalued?' } },
    });
    expect(await reporting.ready()).toBe(true);
    reporting.capture(new ApiError('GET', '/assets/XYZ/profile', 404), { tags: { feature: 'research' } });
    reporting.capture(new ApiError('GET', '/assets/XYZ/profile', 500), { tags: { feature: 'research' } });
    expect(await reporting.flush(5000)).toBe(true);

    const events = envelopes
      .filter((e) => e.path.startsWith('/api/42/envelope/'))
      .flatMap((e) => e.items)
      .filter((i): i is { exception: { values: { value: string }[] }; tags: Record<string, string>; environment: string } =>
        typeof i === 'object' && i !== null && 'exception' in i);
    expect(events.map((e) => e.exception.values[0].value)).toEqual([
      'download failed: Bearer [Filtered] for https://dl.veko.example/v2.deb',
      'GET /assets/XYZ/profile: 500',
    ]);
    expect(events[0].tags).toMatchObject({ feature: 'updater', op: 'download_and_install', distribution_channel: 'direct' });
    expect(events[0].environment).toBe('production');
    const wire = JSON.stringify(envelopes);
    expect(wire).not.toContain('tok-SECRET-123');
    expect(wire).not.toContain('Is NVDA overvalued');
    expect(wire).not.toContain('sig=abc');
  });
});

describe('unconfigured reporting', () => {
  it('never loads the SDK, listens to nothing and swallows reports', async () => {
    const load = vi.fn(() => import('@sentry/browser'));
    const target = { addEventListener: vi.fn(), removeEventListener: vi.fn() };
    const reporting = createErrorReporting({ dsn: '', environment: 'production', load, target });
    reporting.init();
    reporting.capture(new Error('boom'));
    expect(await reporting.ready()).toBe(false);
    expect(load).not.toHaveBeenCalled();
    expect(target.addEventListener).not.toHaveBeenCalled();
  });

  it('stays off silently when the SDK cannot be loaded', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const reporting = createErrorReporting({ dsn: 'http://k@127.0.0.1:9/1', environment: 'production', load: () => Promise.reject(new Error('offline')) });
    reporting.init();
    reporting.capture(new Error('boom'));
    expect(await reporting.ready()).toBe(false);
    expect(() => reporting.capture(new Error('later'))).not.toThrow();
    warn.mockRestore();
  });
});
