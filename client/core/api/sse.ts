// Server-sent-event parsing: blocks split at blank lines, scanning each byte once.

export type StreamEventType =
  | 'text'
  | 'tool_step'
  | 'metadata'
  | 'chart_data'
  | 'suggestions'
  | 'sources'
  | 'disclaimer'
  | 'done';

export interface StreamEvent {
  type: StreamEventType;
  /** Plain text for "text", JSON text for the others. */
  data: string;
}

const DATA_PREFIX = 'data: ';

/** Events one parsed payload object yields, in their fixed order. */
export function eventsFromObject(obj: Record<string, unknown>): StreamEvent[] {
  const out: StreamEvent[] = [];
  if (obj.toolStep !== undefined) out.push({ type: 'tool_step', data: JSON.stringify(obj.toolStep) });
  if (obj.structuredMetadata !== undefined) out.push({ type: 'metadata', data: JSON.stringify(obj.structuredMetadata) });
  if (obj.chartData !== undefined) out.push({ type: 'chart_data', data: JSON.stringify(obj.chartData) });
  if (obj.type === 'suggestions') out.push({ type: 'suggestions', data: JSON.stringify(obj) });
  if (obj.type === 'sources') out.push({ type: 'sources', data: JSON.stringify(obj) });
  if (obj.type === 'disclaimer') {
    out.push({ type: 'disclaimer', data: JSON.stringify(obj) });
    return out;
  }
  if (typeof obj.content === 'string' && obj.content !== '') out.push({ type: 'text', data: obj.content });
  if (obj.done === true) out.push({ type: 'done', data: JSON.stringify(obj) });
  if (obj.error !== undefined) out.push({ type: 'text', data: `\n\nError: ${String(obj.error)}` });
  return out;
}

/** Events of one finished block (the text between two blank lines). */
export function eventsFromBlock(block: string): StreamEvent[] {
  const trimmed = block.trim();
  if (!trimmed) return [];
  let payload: string | undefined;
  for (const raw of trimmed.split('\n')) {
    const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
    if (line.startsWith(DATA_PREFIX)) payload = line.slice(DATA_PREFIX.length);
  }
  if (payload === undefined) return [];
  if (payload === '[DONE]') return [{ type: 'done', data: '{}' }];
  let parsed: unknown;
  try {
    parsed = JSON.parse(payload);
  } catch {
    return [];
  }
  if (!parsed || typeof parsed !== 'object' || Array.isArray(parsed)) return [];
  return eventsFromObject(parsed as Record<string, unknown>);
}

/**
 * Incremental parser. Only the newly arrived text is searched for the separator, and the
 * unfinished block is kept as a list of pieces, so work stays linear in the stream length
 * however the stream is cut.
 */
export class SseParser {
  private readonly decoder = new TextDecoder('utf-8');
  private pending: string[] = [];
  private pendingEndsWithLf = false;

  constructor(private readonly emit: (e: StreamEvent) => void) {}

  pushBytes(chunk: Uint8Array): void {
    this.pushText(this.decoder.decode(chunk, { stream: true }));
  }

  pushText(text: string): void {
    if (!text) return;
    if (this.pendingEndsWithLf && text.charCodeAt(0) === 10) {
      // The separator straddles two chunks.
      const joined = this.pending.join('');
      this.pending = [];
      this.pendingEndsWithLf = false;
      this.finish(joined.slice(0, -1));
      text = text.slice(1);
      if (!text) return;
    }
    // Only the new text is split; earlier pieces of an unfinished block are not scanned again.
    const parts = text.split('\n\n');
    const last = parts[parts.length - 1]!;
    if (parts.length > 1) {
      this.pending.push(parts[0]!);
      const first = this.pending.length === 1 ? this.pending[0]! : this.pending.join('');
      this.pending = [];
      this.finish(first);
      for (let i = 1; i < parts.length - 1; i++) this.finish(parts[i]!);
    }
    if (last) this.pending.push(last);
    this.pendingEndsWithLf = last.charCodeAt(last.length - 1) === 10;
  }

  /** The body ended: an unfinished block is dropped. */
  end(): void {
    this.decoder.decode();
    this.pending = [];
    this.pendingEndsWithLf = false;
  }

  private finish(block: string): void {
    for (const e of eventsFromBlock(block)) this.emit(e);
  }
}
