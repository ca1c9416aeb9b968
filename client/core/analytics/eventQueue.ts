// The usage-event queue: events are buffered, posted in batches to the backend and retried a
// few times when the backend cannot take them. Events belong to the session they were tracked
// in: once that session ends nothing of it is sent, whatever is buffered, waiting or retrying.
import { scrubParams } from './scrub';

export interface QueuedEvent {
  event: string;
  metadata?: Record<string, unknown>;
  /** ISO time, taken when the event was tracked. */
  timestamp: string;
}

/** Who is signed in now: `owner` changes with every session (null when nobody is). */
export interface SessionView {
  owner: string | null;
  token: string | null;
}

export interface PostInit {
  token: string | null;
  /** The window may be going away: the request should outlive it. */
  keepalive: boolean;
  signal: AbortSignal;
}

export type EventPoster = (events: QueuedEvent[], init: PostInit) => Promise<{ status: number }>;

export interface EventQueueOptions {
  post: EventPoster;
  session: () => SessionView;
  /** Attribution fields merged into "onboarding_" events (the event's own metadata wins). */
  attribution?: () => Record<string, string>;
  now?: () => number;
  flushDelayMs?: number;
  /** Largest batch in one request; a full batch is sent without waiting for the timer. */
  maxBatch?: number;
  /** Most events kept while the backend is unreachable; the oldest go first. */
  maxBuffered?: number;
  retryBaseMs?: number;
  retryMaxMs?: number;
  /** Tries per event, the first included. */
  maxAttempts?: number;
}

interface Entry extends QueuedEvent {
  owner: string | null;
  attempts: number;
}

interface Flight {
  owner: string | null;
  ctrl: AbortController;
}

export const FLUSH_DELAY_MS = 10_000;

// Statuses worth another try: the backend was busy or briefly away. Any other refusal
// (a malformed event) would be refused again.
const retryable = (status: number) => status === 408 || status === 429 || status >= 500;

export class EventQueue {
  private buffer: Entry[] = [];
  private timer: ReturnType<typeof setTimeout> | null = null;
  private backoffUntil = 0;
  private readonly flights = new Set<Flight>();
  private readonly o: Required<Omit<EventQueueOptions, 'attribution'>> & Pick<EventQueueOptions, 'attribution'>;

  constructor(options: EventQueueOptions) {
    this.o = {
      now: Date.now,
      flushDelayMs: FLUSH_DELAY_MS,
      maxBatch: 100,
      maxBuffered: 500,
      retryBaseMs: 2_000,
      retryMaxMs: 60_000,
      maxAttempts: 4,
      ...options,
    };
  }

  /** Buffered events not yet handed to a request. */
  get size(): number {
    return this.buffer.length;
  }

  track(name: string, metadata?: Record<string, unknown>): void {
    try {
      let meta = scrubParams(metadata);
      if (name.startsWith('onboarding_') && this.o.attribution) meta = { ...scrubParams(this.o.attribution()), ...meta };
      const entry: Entry = {
        event: name,
        timestamp: new Date(this.o.now()).toISOString(),
        owner: this.o.session().owner,
        attempts: 0,
      };
      if (Object.keys(meta).length) entry.metadata = meta;
      this.buffer.push(entry);
      this.trim();
      if (this.buffer.length >= this.o.maxBatch && !this.inBackoff()) {
        void this.flush();
        return;
      }
      if (this.timer === null) this.schedule(this.o.flushDelayMs);
    } catch {
      // usage events never reach the caller's path
    }
  }

  /** Sends everything buffered now, in batches; resolves when the requests have ended. */
  async flush(opts: { keepalive?: boolean } = {}): Promise<void> {
    this.clearTimer();
    if (!this.buffer.length) return;
    const taken = this.buffer.splice(0);
    const { owner: current, token } = this.o.session();
    const groups = new Map<string | null, Entry[]>();
    for (const e of taken) {
      // A session that ended takes its events with it.
      if (e.owner !== null && e.owner !== current) continue;
      const g = groups.get(e.owner);
      if (g) g.push(e);
      else groups.set(e.owner, [e]);
    }
    const sends: Promise<void>[] = [];
    for (const [owner, entries] of groups) {
      for (let i = 0; i < entries.length; i += this.o.maxBatch) {
        // Events tracked without a session are not credited to whoever signed in since.
        sends.push(this.send(owner, owner === null ? null : token, entries.slice(i, i + this.o.maxBatch), !!opts.keepalive));
      }
    }
    await Promise.all(sends);
  }

  /** The window is about to unload: start sending without waiting. */
  flushSync(): void {
    if (this.buffer.length) void this.flush({ keepalive: true });
  }

  /** The session ended: its buffered events are dropped and its requests on the way cancelled. */
  endSession(): void {
    this.buffer = this.buffer.filter((e) => e.owner === null);
    for (const f of this.flights) if (f.owner !== null) f.ctrl.abort();
    if (!this.buffer.length) this.clearTimer();
  }

  dispose(): void {
    this.clearTimer();
    this.buffer = [];
    for (const f of this.flights) f.ctrl.abort();
  }

  private async send(owner: string | null, token: string | null, batch: Entry[], keepalive: boolean): Promise<void> {
    const flight: Flight = { owner, ctrl: new AbortController() };
    this.flights.add(flight);
    let again: boolean;
    try {
      const res = await this.o.post(
        batch.map(({ event, metadata, timestamp }) => (metadata ? { event, metadata, timestamp } : { event, timestamp })),
        { token, keepalive, signal: flight.ctrl.signal },
      );
      again = retryable(res.status);
      if (!again) this.backoffUntil = 0;
    } catch {
      again = true;
    } finally {
      this.flights.delete(flight);
    }
    if (!again || flight.ctrl.signal.aborted) return;
    if (owner !== null && owner !== this.o.session().owner) return;
    const kept = batch.map((e) => ({ ...e, attempts: e.attempts + 1 })).filter((e) => e.attempts < this.o.maxAttempts);
    if (!kept.length) return;
    this.buffer.unshift(...kept);
    this.trim();
    const delay = Math.min(this.o.retryBaseMs * 2 ** (kept[0].attempts - 1), this.o.retryMaxMs);
    this.backoffUntil = this.o.now() + delay;
    this.clearTimer();
    this.schedule(delay);
  }

  private inBackoff(): boolean {
    return this.o.now() < this.backoffUntil;
  }

  private trim(): void {
    const over = this.buffer.length - this.o.maxBuffered;
    if (over > 0) this.buffer.splice(0, over);
  }

  private schedule(ms: number): void {
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.flush();
    }, ms);
  }

  private clearTimer(): void {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
  }
}
