// The injected bridge script on its own, in a bare JavaScript context with a stand-in for
// WebKit's message handler.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(new URL('../bridge/bridge.js', import.meta.url), 'utf8');

function load({ framed = false, reply } = {}) {
  const posted = [];
  const window = {
    __VEKO_TOKEN__: 'secret-token',
    webkit: {
      messageHandlers: {
        veko: {
          postMessage(body) {
            posted.push(JSON.parse(body));
            return reply(JSON.parse(body));
          },
        },
      },
    },
  };
  window.top = framed ? {} : window;
  const context = vm.createContext({ window, console, JSON, Promise, Map, Object, String });
  vm.runInContext(source, context);
  return { window, posted };
}

test('invoke sends the command with its token and settles with the shell answer', async () => {
  const { window, posted } = load({
    reply: (m) =>
      Promise.resolve(
        m.cmd === 'plugin:app|version'
          ? JSON.stringify({ ok: true, value: '1.0.30' })
          : JSON.stringify({ ok: false, error: `command ${m.cmd} not allowed on window main` }),
      ),
  });
  assert.equal(await window.__VEKO__.invoke('plugin:app|version'), '1.0.30');
  await assert.rejects(window.__VEKO__.invoke('plugin:fs|read_file', { path: '/etc/passwd' }), (e) => {
    assert.equal(e, 'command plugin:fs|read_file not allowed on window main');
    return true;
  });
  assert.deepEqual(posted[0], { t: 'secret-token', cmd: 'plugin:app|version', args: {} });
  assert.deepEqual(posted[1].args, { path: '/etc/passwd' });
  // The token is not left where page scripts could read it.
  assert.equal('__VEKO_TOKEN__' in window, false);
});

test('invoke rejects with text when the channel itself fails or answers garbage', async () => {
  const answers = [Promise.reject(new Error('handler gone')), Promise.resolve('not json')];
  const { window } = load({ reply: () => answers.shift() });
  await assert.rejects(window.__VEKO__.invoke('plugin:app|name'), (e) => e === 'handler gone');
  await assert.rejects(window.__VEKO__.invoke('plugin:app|name'), (e) => e === 'malformed reply from the shell');
  const cyclic = {};
  cyclic.self = cyclic;
  await assert.rejects(window.__VEKO__.invoke('plugin:app|name', cyclic), (e) => typeof e === 'string');
});

test('callbacks are called by id; once-callbacks only once', () => {
  const { window } = load({ reply: () => Promise.resolve('{}') });
  const api = window.__VEKO__;
  const seen = [];
  const many = api.transformCallback((p) => seen.push(['many', p]));
  const once = api.transformCallback((p) => seen.push(['once', p]), true);
  assert.notEqual(many, once);
  api.__deliver(once, 1);
  api.__deliver(once, 2);
  api.__deliver(many, 3);
  api.unregisterCallback(many);
  api.__deliver(many, 4);
  assert.deepEqual(seen, [['once', 1], ['many', 3]]);
});

test('channels hand messages on in index order and close after the end', () => {
  const { window } = load({ reply: () => Promise.resolve('{}') });
  const api = window.__VEKO__;
  const cases = [
    { name: 'in order', arrivals: [0, 1, 2, 'end3'] },
    { name: 'reversed with an early end', arrivals: ['end3', 2, 1, 0] },
    { name: 'shuffled', arrivals: [1, 'end3', 0, 2] },
  ];
  for (const c of cases) {
    const got = [];
    const ch = new api.Channel((m) => got.push(m));
    assert.equal(JSON.stringify({ onEvent: ch }), `{"onEvent":"__CHANNEL__:${ch.id}"}`);
    for (const a of c.arrivals) {
      if (typeof a === 'string') api.__deliver(ch.id, { index: 3, end: true });
      else api.__deliver(ch.id, { index: a, message: `m${a}` });
    }
    assert.deepEqual(got, ['m0', 'm1', 'm2'], c.name);
    // Closed: later deliveries are dropped.
    api.__deliver(ch.id, { index: 4, message: 'late' });
    assert.deepEqual(got, ['m0', 'm1', 'm2'], c.name);
  }
});

test('framed documents and pages without the token get no bridge', () => {
  assert.equal(load({ framed: true, reply: () => Promise.resolve('{}') }).window.__VEKO__, undefined);
  const window = { webkit: { messageHandlers: { veko: { postMessage() {} } } } };
  window.top = window;
  vm.runInContext(source, vm.createContext({ window, console, JSON, Promise, Map, Object, String }));
  assert.equal(window.__VEKO__, undefined);
});

test('the bridge cannot be replaced by a page script', () => {
  const { window } = load({ reply: () => Promise.resolve('{}') });
  const api = window.__VEKO__;
  assert.throws(() => {
    'use strict';
    window.__VEKO__ = {};
  });
  assert.equal(window.__VEKO__, api);
  assert.ok(Object.isFrozen(api));
});
