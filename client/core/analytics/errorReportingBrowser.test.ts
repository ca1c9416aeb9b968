// @vitest-environment jsdom
// @vitest-environment-options {"url": "https://app.veko.example/desk?session=s3cr3t#auth-callback?accessToken=AT"}
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { createErrorReporting } from './errorReporting';

describe('reporting with the browser integrations (tracing, replay) in a page', () => {
  let server: Server;
  let port = 0;
  const bodies: string[] = [];

  beforeAll(async () => {
    server = createServer((req, res) => {
      const chunks: Buffer[] = [];
      req.on('data', (c: Buffer) => chunks.push(c));
      req.on('end', () => {
        bodies.push(Buffer.concat(chunks).toString('latin1'));
        res.writeHead(200, { 'Content-Type': 'application/json', 'Access-Control-Allow-Origin': '*' });
        res.end('{}');
      });
    });
    await new Promise<void>((ok) => server.listen(0, '127.0.0.1', ok));
    port = (server.address() as AddressInfo).port;
  });
  afterAll(() => new Promise<void>((ok) => server.close(() => ok())));

  it('starts, sends the report, and no envelope carries the address\'s query, fragment or tokens', async () => {
    const reporting = createErrorReporting({
      dsn: `http://publickey@127.0.0.1:${port}/7`,
      environment: 'production',
      load: () => import('@sentry/browser'),
      pageUrl: () => location.href,
      target: window,
      browserIntegrations: true,
    });
    reporting.init();
    expect(await reporting.ready()).toBe(true);
    document.body.innerHTML = '<p>What should I buy with my savings?</p>';
    reporting.capture(new Error('chart failed'), { tags: { feature: 'charts' } });
    expect(await reporting.flush(5000)).toBe(true);
    const wire = bodies.join('\n');
    expect(wire).toContain('chart failed');
    expect(wire).toContain('https://app.veko.example/desk');
    for (const secret of ['s3cr3t', 'accessToken', 'auth-callback', 'What should I buy']) expect(wire).not.toContain(secret);
  });
});
