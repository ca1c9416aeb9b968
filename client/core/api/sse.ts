// The chat stream's events: each server-sent event carries one JSON object, mapped to the
// stream events the chat shows.
import { EventStreamParser, jsonMessages, type MalformedHandler } from './eventStream';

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

/** The chat stream's parser: each event's JSON object becomes its stream events in order. */
export class SseParser extends EventStreamParser {
  constructor(emit: (e: StreamEvent) => void, onMalformed?: MalformedHandler) {
    super(
      jsonMessages({
        onObject: (obj) => {
          for (const e of eventsFromObject(obj)) emit(e);
        },
        onDone: () => emit({ type: 'done', data: '{}' }),
        onMalformed,
      }),
    );
  }
}

/** Events of one finished block (the text between two blank lines). */
export function eventsFromBlock(block: string, onMalformed?: MalformedHandler): StreamEvent[] {
  const out: StreamEvent[] = [];
  const parser = new SseParser((e) => out.push(e), onMalformed);
  parser.pushText(block);
  parser.pushText('\n\n');
  return out;
}
