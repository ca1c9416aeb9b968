import { afterEach, describe, expect, it, vi } from 'vitest';
import { EventStreamParser, jsonMessages } from './eventStream';

const enc = new TextEncoder();

/** What the stream yielded, in order: each object as JSON text, "[DONE]", or the malformed payload. */
function parse(chunks: Array<string | Uint8Array>): string[] {
  const log: string[] = [];
  const parser = new EventStreamParser(
    jsonMessages({
      onObject: (o) => log.push(JSON.stringify(o)),
      onDone: () => log.push('[DONE]'),
      onMalformed: (data) => log.push(`malformed: ${data}`),
    }),
  );
  for (const c of chunks) parser.pushBytes(typeof c === 'string' ? enc.encode(c) : c);
  parser.end();
  return log;
}

/** The text's bytes cut at the given byte offsets. */
function cutBytes(text: string, at: number[]): Uint8Array[] {
  const bytes = enc.encode(text);
  return [0, ...at].map((from, i) => bytes.subarray(from, at[i] ?? bytes.length));
}

describe('event-stream framing', () => {
  it.each<[string, Array<string | Uint8Array>, string[]]>([
    ['LF', ['data: {"a":1}\n\ndata: {"b":2}\n\n'], ['{"a":1}', '{"b":2}']],
    ['CR LF', ['data: {"a":1}\r\n\r\ndata: {"b":2}\r\n\r\n'], ['{"a":1}', '{"b":2}']],
    ['CR', ['data: {"a":1}\r\rdata: {"b":2}\r\r'], ['{"a":1}', '{"b":2}']],
    ['all three in one stream', ['data: {"a":1}\r\n\ndata: {"b":2}\r\r\n'], ['{"a":1}', '{"b":2}']],
    ['data lines of one event are joined', ['data: {"a":\ndata: [1,\r\ndata: 2]}\n\n'], ['{"a":[1,2]}']],
    ['joined with a newline', ['data: one\ndata: two\n\n'], ['malformed: one\ntwo']],
    ['one optional space after the colon', ['data:x\n\ndata:  y\n\n'], ['malformed: x', 'malformed:  y']],
    ['comment lines are ignored; a comment alone is no event', [': ping\ndata: {"a":1}\n:\n\n: keep-alive\n\n'], ['{"a":1}']],
    ['other fields and an event without data', ['event: update\nid: 7\nretry: 10\ndata: {"a":1}\n\nevent: empty\n\n'], ['{"a":1}']],
    ['a CR LF split between chunks is one line ending', ['data: {"a":\r', '\ndata: 1}\r', '\n\r', '\n'], ['{"a":1}']],
    ['an empty chunk between the CR and the LF', ['data: {"a":\r', '', '\ndata: 1}\n\n'], ['{"a":1}']],
    ['a split inside multi-byte characters', cutBytes('data: {"s":"€📈"}\n\n', [13, 14, 17]), ['{"s":"€📈"}']],
    ['malformed JSON is reported and the stream goes on', ['data: {oops\n\ndata: {"a":1}\n\n'], ['malformed: {oops', '{"a":1}']],
    ['"[DONE]", other JSON values and an empty payload', ['data: [DONE]\n\ndata: [1]\n\ndata: 3\n\ndata:\n\n'], ['[DONE]']],
    ['an event the body cuts off is dropped', ['data: {"a":1}\n\ndata: {"b":2}\n'], ['{"a":1}']],
  ])('%s', (_name, chunks, want) => {
    expect(parse(chunks)).toEqual(want);
  });

  it('yields the same wherever the bytes are cut', () => {
    const text =
      ': hello\r\ndata: {"t":"Grüße",\r\ndata: "u":"株価 📈"}\r\n\r\n' +
      'data: {"n":1}\rdata: {"n":\r\r' +
      'event: x\ndata: {bad\n\n' +
      'data: [DONE]\n\n';
    const whole = parse([text]);
    expect(whole).toEqual(['{"t":"Grüße","u":"株価 📈"}', 'malformed: {"n":1}\n{"n":', 'malformed: {bad', '[DONE]']);
    const length = enc.encode(text).length;
    for (let i = 0; i <= length; i++) {
      for (const j of [i, i + 1, i + 3].filter((j) => j <= length)) {
        expect(parse(cutBytes(text, [i, j])), `cut at ${i}/${j}`).toEqual(whole);
      }
    }
  });
});

describe('a payload that is not JSON', () => {
  afterEach(() => vi.restoreAllMocks());

  it('without a handler is a tagged console warning, not an exception', () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => undefined);
    const objects: unknown[] = [];
    const parser = new EventStreamParser(jsonMessages({ onObject: (o) => objects.push(o) }));
    expect(() => parser.pushText('data: {"a":\n\ndata: {"b":2}\n\n')).not.toThrow();
    expect(objects).toEqual([{ b: 2 }]);
    expect(warn).toHaveBeenCalledTimes(1);
    expect(warn.mock.calls[0]!.slice(0, 2)).toEqual(['[Veko:sse] event payload is not JSON:', '{"a":']);
  });
});
