// The one incremental parser of server-sent event streams. Each arriving character is looked
// at once and the unfinished line and event are kept as lists of pieces, so the work stays
// linear in the stream length however the stream is cut.

export interface EventStreamMessage {
  /** The "event:" field; "message" when the event names none. */
  type: string;
  /** The event's "data:" lines joined with a newline. */
  data: string;
}

const LF = 10;
const CR = 13;

export class EventStreamParser {
  private readonly decoder = new TextDecoder('utf-8');
  private line: string[] = [];
  private data: string[] = [];
  private hasData = false;
  private type = '';
  /** The last text ended with CR: an LF opening the next one belongs to that line ending. */
  private afterCr = false;

  constructor(private readonly onMessage: (m: EventStreamMessage) => void) {}

  pushBytes(chunk: Uint8Array): void {
    this.pushText(this.decoder.decode(chunk, { stream: true }));
  }

  pushText(text: string): void {
    if (!text) return;
    let start = 0;
    if (this.afterCr) {
      this.afterCr = false;
      if (text.charCodeAt(0) === LF) start = 1;
    }
    for (let i = start; i < text.length; i++) {
      const c = text.charCodeAt(i);
      if (c !== LF && c !== CR) continue;
      this.line.push(text.slice(start, i));
      this.takeLine();
      if (c === CR) {
        if (i + 1 === text.length) this.afterCr = true;
        else if (text.charCodeAt(i + 1) === LF) i++;
      }
      start = i + 1;
    }
    if (start < text.length) this.line.push(text.slice(start));
  }

  /** The body ended: an event without its closing blank line is dropped. */
  end(): void {
    this.decoder.decode();
    this.line = [];
    this.resetEvent();
    this.afterCr = false;
  }

  private takeLine(): void {
    const line = this.line.length === 1 ? this.line[0]! : this.line.join('');
    this.line = [];
    if (line === '') return this.dispatch();
    if (line.charCodeAt(0) === 58 /* ':' */) return; // a comment
    const colon = line.indexOf(':');
    const field = colon < 0 ? line : line.slice(0, colon);
    let value = colon < 0 ? '' : line.slice(colon + 1);
    if (value.charCodeAt(0) === 32 /* ' ' */) value = value.slice(1);
    if (field === 'data') {
      this.data.push(value);
      this.hasData = true;
    } else if (field === 'event') {
      this.type = value;
    }
    // "id" and "retry" serve reconnection, which these streams do not do.
  }

  private dispatch(): void {
    if (this.hasData) {
      const data = this.data.length === 1 ? this.data[0]! : this.data.join('\n');
      const type = this.type || 'message';
      this.resetEvent();
      this.onMessage({ type, data });
    } else {
      this.resetEvent();
    }
  }

  private resetEvent(): void {
    this.data = [];
    this.hasData = false;
    this.type = '';
  }
}

// ---- JSON payloads ----

export type MalformedHandler = (data: string, error: unknown) => void;

export interface JsonStreamHandlers {
  /** A payload that is a JSON object; other JSON values carry nothing for these streams. */
  onObject(value: Record<string, unknown>): void;
  /** The "[DONE]" payload a stream may end with. */
  onDone?(): void;
  /** A payload that is not JSON; by default a tagged console warning. */
  onMalformed?: MalformedHandler;
}

const PREVIEW_CHARS = 200;

export const warnMalformed: MalformedHandler = (data, error) => {
  const preview = data.length > PREVIEW_CHARS ? `${data.slice(0, PREVIEW_CHARS)}…` : data;
  console.warn('[Veko:sse] event payload is not JSON:', preview, error);
};

/** The message handler that reads each event's data as one JSON value. */
export function jsonMessages(h: JsonStreamHandlers): (m: EventStreamMessage) => void {
  const malformed = h.onMalformed ?? warnMalformed;
  return ({ data }) => {
    // An empty payload is a keep-alive.
    if (data === '') return;
    if (data === '[DONE]') return h.onDone?.();
    let parsed: unknown;
    try {
      parsed = JSON.parse(data);
    } catch (e) {
      return malformed(data, e);
    }
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) h.onObject(parsed as Record<string, unknown>);
  };
}
