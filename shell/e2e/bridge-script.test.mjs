// The injected bridge script and its relay on their own, in bare JavaScript contexts with a
// stand-in for WebKit's message handler.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const source = readFileSync(new URL('../bridge/bridge.js', import.meta.url), 'utf8');
const relaySource = readFileSync(new URL('../bridge/relay.js', import.meta.url), 'utf8');

// The page's world and the shell's world: separate globals, one window to send events through.
function load({ framed = false, origin = 'veko-app://localhost', reply } = {}) {
  const target = new EventTarget();
  const events = () => ({
    addEventListener: target.addEventListener.bind(target),
    dispatchEvent: target.dispatchEvent.bind(target),
  });
  const posted = [];
  const world = {
    ...events(),
    location: { origin },
    webkit: {
      messageHandlers: {
        veko: {
          postMessage(body) {
            const m = JSON.parse(body);
            posted.push(m);
            return reply(m.call);
          },
        },
      },
    },
  };
  const window = events();
  world.top = framed ? {} : world;
  window.top = framed ? {} : window;
  const globals = { console, JSON, Promise, Map, Object, String, CustomEvent };
  vm.runInContext(relaySource, vm.createContext({ ...globals, window: world, location: world.location }));
  vm.runInContext(source, vm.createContext({ ...globals, window }));
  return { window, world, posted };
}

test('invoke goes through the relay with the sending document origin and settles with the shell answer', async () => {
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
  assert.deepEqual(posted[0], { origin: 'veko-app://localhost', top: true, call: { cmd: 'plugin:app|version', args: {} } });
  assert.deepEqual(posted[1].call.args, { path: '/etc/passwd' });
  // The page world never holds the handler itself.
  assert.equal('webkit' in window, false);
});

test('concurrent calls each get their own answer, whatever order they come back in', async () => {
  const gates = [];
  const { window } = load({
    reply: (m) => new Promise((resolve) => gates.push(() => resolve(JSON.stringify({ ok: true, value: m.args.n })))),
  });
  const calls = [1, 2, 3].map((n) => window.__VEKO__.invoke('plugin:app|name', { n }));
  gates.reverse().forEach((open) => open());
  assert.deepEqual(await Promise.all(calls), [1, 2, 3]);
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

test('the shell delivers callbacks through the relay', () => {
  const { window, world } = load({ reply: () => Promise.resolve('{}') });
  const seen = [];
  const id = window.__VEKO__.transformCallback((p) => seen.push(p));
  world.__vekoDeliver(id, { event: 'veko-e2e', payload: [1, 'two'] });
  assert.deepEqual(seen, [{ event: 'veko-e2e', payload: [1, 'two'] }]);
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

test('a framed document gets neither the bridge nor the relay', () => {
  const { window, world } = load({ framed: true, reply: () => Promise.resolve('{}') });
  assert.equal(window.__VEKO__, undefined);
  assert.equal(world.__vekoDeliver, undefined);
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
