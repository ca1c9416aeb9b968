// Attachments: checks before upload, parallel uploads, polling until read, removal.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { PROCESSING_TIMEOUT_TEXT, tooLargeText } from '../chatStore';
import { att, clock, resetClock, setup } from './testkit';

beforeEach(resetClock);
afterEach(() => {
  vi.useRealTimers();
});

describe('attachments', () => {
  const file = (name: string, type: string, size: number) => {
    const f = new File(['x'], name, { type });
    Object.defineProperty(f, 'size', { value: size });
    return f;
  };

  it('fails unaccepted and too-large files without uploading them', async () => {
    const t = setup();
    await t.s().attachFiles([file('a.exe', 'application/x-msdownload', 10), file('big.pdf', 'application/pdf', 21 * 1024 * 1024)]);
    const staged = t.s().activeTab().pendingAttachments;
    expect(staged.map((a) => [a.status, a.errorMessage])).toEqual([
      ['FAILED', 'Unsupported file type. Use PDF, PNG, JPG, WEBP, or AVIF.'],
      ['FAILED', tooLargeText(20)],
    ]);
    expect(staged[0].id).toMatch(/^tmp_[0-9a-z]{8}$/);
    expect(t.calls).toHaveLength(0);
  });

  it('polls while processing with growing waits, then gives up after 90 s', async () => {
    vi.useFakeTimers();
    const t = setup();
    t.routes['UPLOAD /attachments/upload'] = () => ({ ...att('srv-1', 'PROCESSING'), filename: 'doc.pdf' });
    const polls: number[] = [];
    t.routes['GET /attachments/srv-1'] = () => {
      polls.push(clock.now);
      return att('srv-1', 'PROCESSING');
    };
    const started = clock.now;
    const done = t.s().attachFiles([file('doc.pdf', 'application/pdf', 1000)]);
    for (let i = 0; i < 200; i++) {
      clock.now += 500;
      await vi.advanceTimersByTimeAsync(500);
    }
    await done;
    expect(polls.slice(0, 5).map((p) => p - started)).toEqual([1000, 3000, 6000, 10000, 15000]);
    const [a] = t.s().activeTab().pendingAttachments;
    expect(a).toMatchObject({ id: 'srv-1', status: 'FAILED', errorMessage: PROCESSING_TIMEOUT_TEXT });
    t.store.dispose();
  });

  it('becomes READY after polling; removing a temporary one sends no delete', async () => {
    vi.useFakeTimers();
    const t = setup();
    const releases: Array<(v: unknown) => void> = [];
    t.routes['UPLOAD /attachments/upload'] = () => new Promise((r) => releases.push(r));
    const pending = t.s().attachFiles([file('a.png', 'image/png', 10), file('b.pdf', 'application/pdf', 10)]);
    await vi.advanceTimersByTimeAsync(0);
    const [first, second] = t.s().activeTab().pendingAttachments;
    t.s().removeAttachment(first.id);
    expect(t.calls.filter((c) => c.method === 'DELETE')).toHaveLength(0);
    t.routes['GET /attachments/srv-b'] = () => att('srv-b', 'READY');
    releases[0]({ ...att('srv-a', 'READY') });
    releases[1]({ ...att('srv-b', 'PROCESSING') });
    await vi.advanceTimersByTimeAsync(1000);
    await pending;
    const staged = t.s().activeTab().pendingAttachments;
    expect(staged.map((a) => [a.id, a.status])).toEqual([['srv-b', 'READY']]);
    expect(second.id).toMatch(/^tmp_/);
    t.routes['DELETE /attachments/srv-b'] = () => undefined;
    t.s().removeAttachment('srv-b');
    expect(t.calls.at(-1)).toMatchObject({ method: 'DELETE', path: '/attachments/srv-b' });
    t.store.dispose();
  });
});
