import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EventQueue, type EventQueueOptions, type PostInit, type QueuedEvent } from './eventQueue';

interface Call {
  events: QueuedEvent[];
  init: PostInit;
  settle(status: number): void;
  fail(): void;
}

/** A queue whose posts wait until the test answers them (or answer at once with `auto`). */
function rig(opts: Partial<EventQueueOptions> & { auto?: number } = {}) {
  const calls: Call[] = [];
  const session = { owner: null as string | null, token: null as string | null };
  const queue = new EventQueue({
    session: () => ({ ...session }),
    post: (events, init) =>
      new Promise((resolve, reject) => {
        const call: Call = { events, init, settle: (status) => resolve({ status }), fail: () => reject(new TypeError('Failed to fetch')) };
        init.signal.addEventListener('abort', () => reject(init.signal.reason));
        calls.push(call);
        if (opts.auto !== undefined) call.settle(opts.auto);
      }),
    ...opts,
  });
  const names = (c: Call) => c.events.map((e) => e.event);
  return { queue, calls, session, names };
}

const settle = () => vi.advanceTimersByTimeAsync(0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(new Date('2026-03-02T10:00:00Z'));
});
afterEach(() => {
  vi.useRealTimers();
});

describe('EventQueue batching', () => {
  it.each([
    { label: 'ten events within the delay go out as one request', count: 10, sizes: [[], [10]] },
    { label: 'a full batch goes out at once, the rest with the timer', count: 250, sizes: [[100, 100], [100, 100, 50]] },
  ])('$label', async ({ count, sizes }) => {
    const { queue, calls } = rig({ auto: 200 });
    for (let i = 0; i < count; i++) queue.track(`e${i}`);
    await settle();
    expect(calls.map((c) => c.events.length)).toEqual(sizes[0]);
    await vi.advanceTimersByTimeAsync(9_999);
    expect(calls.map((c) => c.events.length)).toEqual(sizes[0]);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map((c) => c.events.length)).toEqual(sizes[1]);
    // Order and form survive the batching.
    expect(calls.flatMap((c) => c.events.map((e) => e.event))).toEqual(Array.from({ length: count }, (_, i) => `e${i}`));
  });

  it('starts one timer from the first event; later events do not push it back', async () => {
    const { queue, calls, names } = rig({ auto: 200 });
    queue.track('a');
    await vi.advanceTimersByTimeAsync(9_000);
    queue.track('b');
    await vi.advanceTimersByTimeAsync(1_000);
    expect(calls.map(names)).toEqual([['a', 'b']]);
    queue.track('c');
    await vi.advanceTimersByTimeAsync(9_999);
    expect(calls).toHaveLength(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls.map(names)).toEqual([['a', 'b'], ['c']]);
  });

  it('puts events tracked while a post is on its way into the next batch', async () => {
    const { queue, calls, names } = rig();
    queue.track('a');
    await vi.advanceTimersByTimeAsync(10_000);
    queue.track('b');
    calls[0].settle(200);
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls.map(names)).toEqual([['a'], ['b']]);
  });

  it('stamps each event when tracked, enriches onboarding events and scrubs metadata', async () => {
    const { queue, calls } = rig({
      auto: 200,
      attribution: () => ({ utm_source: 'newsletter', gclid: 'g-1', utm_campaign: 'spring' }),
    });
    queue.track('onboarding_template_picked', { templateId: 'macro', utm_campaign: 'own' });
    vi.setSystemTime(new Date('2026-03-02T10:00:04Z'));
    queue.track('auth_failed', { method: 'email', reason: 'No account for ann@example.com', password: 'hunter2', extra: undefined });
    queue.track('app_open');
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls[0].events).toEqual([
      {
        event: 'onboarding_template_picked',
        metadata: { utm_source: 'newsletter', gclid: 'g-1', utm_campaign: 'own', templateId: 'macro' },
        timestamp: '2026-03-02T10:00:00.000Z',
      },
      { event: 'auth_failed', metadata: { method: 'email', reason: 'No account for [email]', password: '[Filtered]' }, timestamp: '2026-03-02T10:00:04.000Z' },
      { event: 'app_open', timestamp: '2026-03-02T10:00:04.000Z' },
    ]);
  });
});

describe('EventQueue retries', () => {
  it.each([
    { label: '503 is retried with doubling waits, then dropped after the last try', answer: 503, waits: [2_000, 4_000, 8_000], tries: 4 },
    { label: 'a network failure is retried the same way', answer: 'network', waits: [2_000, 4_000, 8_000], tries: 4 },
    { label: '429 is retried', answer: 429, waits: [2_000, 4_000, 8_000], tries: 4 },
    { label: 'a refused batch (400) is not retried', answer: 400, waits: [], tries: 1 },
  ] as const)('$label', async ({ answer, waits, tries }) => {
    const { queue, calls } = rig();
    queue.track('a');
    await vi.advanceTimersByTimeAsync(10_000);
    for (const wait of waits) {
      const last = calls[calls.length - 1];
      if (answer === 'network') last.fail();
      else last.settle(answer);
      await vi.advanceTimersByTimeAsync(wait - 1);
      const before = calls.length;
      await vi.advanceTimersByTimeAsync(1);
      expect(calls.length).toBe(before + 1);
    }
    const last = calls[calls.length - 1];
    if (answer === 'network') last.fail();
    else last.settle(answer);
    await vi.advanceTimersByTimeAsync(600_000);
    expect(calls).toHaveLength(tries);
    expect(calls.every((c) => c.events.map((e) => e.event).join() === 'a')).toBe(true);
    expect(queue.size).toBe(0);
  });

  it('caps the wait between tries', async () => {
    const { queue, calls } = rig({ retryBaseMs: 40_000, retryMaxMs: 60_000, maxAttempts: 3 });
    queue.track('a');
    await vi.advanceTimersByTimeAsync(10_000);
    calls[0].settle(502);
    await vi.advanceTimersByTimeAsync(40_000);
    expect(calls).toHaveLength(2);
    calls[1].settle(502);
    await vi.advanceTimersByTimeAsync(59_999);
    expect(calls).toHaveLength(2);
    await vi.advanceTimersByTimeAsync(1);
    expect(calls).toHaveLength(3);
  });

  it('keeps the newest events up to the cap while the backend is away, and sends a retry with what came since', async () => {
    const { queue, calls } = rig({ maxBuffered: 5, maxBatch: 100 });
    queue.track('old');
    await vi.advanceTimersByTimeAsync(10_000);
    calls[0].settle(503);
    await settle();
    for (let i = 0; i < 6; i++) queue.track(`n${i}`);
    expect(queue.size).toBe(5);
    await vi.advanceTimersByTimeAsync(2_000);
    expect(calls[1].events.map((e) => e.event)).toEqual(['n1', 'n2', 'n3', 'n4', 'n5']);
  });
});

describe('EventQueue lifecycle', () => {
  it('flushSync sends at once, with keepalive, without waiting for the timer', async () => {
    const { queue, calls } = rig({ auto: 200 });
    queue.flushSync();
    expect(calls).toHaveLength(0);
    queue.track('a');
    queue.flushSync();
    await settle();
    expect(calls).toHaveLength(1);
    expect(calls[0].init.keepalive).toBe(true);
    await vi.advanceTimersByTimeAsync(20_000);
    expect(calls).toHaveLength(1);
  });

  it('sends an account\'s events with its token and events tracked signed out without one', async () => {
    const { queue, calls, session } = rig({ auto: 200 });
    queue.track('welcome_screen_shown');
    Object.assign(session, { owner: 's1', token: 'tok-1' });
    queue.track('auth_succeeded', { method: 'email' });
    await vi.advanceTimersByTimeAsync(10_000);
    expect(calls.map((c) => [c.init.token, c.events.map((e) => e.event)])).toEqual([
      [null, ['welcome_screen_shown']],
      ['tok-1', ['auth_succeeded']],
    ]);
  });

  it.each([
    {
      label: 'buffered events of the account are dropped, signed-out ones still go',
      run: async (r: ReturnType<typeof rig>) => {
        r.queue.track('anon');
        Object.assign(r.session, { owner: 's1', token: 'tok-1' });
        r.queue.track('mine');
        Object.assign(r.session, { owner: null, token: null });
        r.queue.endSession();
        await vi.advanceTimersByTimeAsync(10_000);
        r.calls.forEach((c) => c.settle(200));
      },
      sent: [['anon']],
    },
    {
      label: 'a post on its way is cancelled and not retried',
      run: async (r: ReturnType<typeof rig>) => {
        Object.assign(r.session, { owner: 's1', token: 'tok-1' });
        r.queue.track('mine');
        await vi.advanceTimersByTimeAsync(10_000);
        Object.assign(r.session, { owner: null, token: null });
        r.queue.endSession();
        await vi.advanceTimersByTimeAsync(120_000);
      },
      sent: [['mine']],
      aborted: [true],
    },
    {
      label: 'a failed batch waiting for its retry is dropped',
      run: async (r: ReturnType<typeof rig>) => {
        Object.assign(r.session, { owner: 's1', token: 'tok-1' });
        r.queue.track('mine');
        await vi.advanceTimersByTimeAsync(10_000);
        r.calls[0].settle(503);
        await settle();
        Object.assign(r.session, { owner: null, token: null });
        r.queue.endSession();
        await vi.advanceTimersByTimeAsync(120_000);
      },
      sent: [['mine']],
    },
    {
      label: 'a failure answered after the sign-out is not retried under the next account',
      run: async (r: ReturnType<typeof rig>) => {
        Object.assign(r.session, { owner: 's1', token: 'tok-1' });
        r.queue.track('mine');
        await vi.advanceTimersByTimeAsync(10_000);
        Object.assign(r.session, { owner: 's2', token: 'tok-2' });
        r.calls[0].settle(503);
        await vi.advanceTimersByTimeAsync(120_000);
      },
      sent: [['mine']],
    },
    {
      label: 'events of an ended session never go out with the next account\'s token',
      run: async (r: ReturnType<typeof rig>) => {
        Object.assign(r.session, { owner: 's1', token: 'tok-1' });
        r.queue.track('first');
        Object.assign(r.session, { owner: 's2', token: 'tok-2' });
        r.queue.track('second');
        await vi.advanceTimersByTimeAsync(10_000);
        r.calls.forEach((c) => c.settle(200));
      },
      sent: [['second']],
    },
  ])('sign-out: $label', async ({ run, sent, aborted }) => {
    const r = rig();
    await run(r);
    expect(r.calls.map(r.names)).toEqual(sent);
    if (aborted) expect(r.calls.map((c) => c.init.signal.aborted)).toEqual(aborted);
    expect(r.calls.every((c) => c.init.token === null || c.events.every((e) => e.event !== 'first'))).toBe(true);
  });
});
