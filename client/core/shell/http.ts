// A standard fetch carried over the shell's HTTP commands.
import { invoke } from './bridge';

interface FetchSendResult {
  status: number;
  statusText: string;
  url: string;
  headers: [string, string][];
  rid: number;
}

const NULL_BODY_STATUSES = new Set([101, 103, 204, 205, 304]);
/**
 * Bytes read ahead of the consumer. A body that fits is read to its end at once, so the shell
 * releases its handle and transfer even if nobody ever reads the response.
 */
export const READ_AHEAD_BYTES = 1 << 20;

type Release = () => void;
let unreadBodies: FinalizationRegistry<Release> | null | undefined;

/** A larger body nobody reads is cancelled once its response is garbage-collected. */
function releaseWhenCollected(res: Response, release: Release): void {
  unreadBodies ??= typeof FinalizationRegistry === 'function' ? new FinalizationRegistry((r: Release) => r()) : null;
  unreadBodies?.register(res, release);
}

/** Tests install their own registry class before the next fetch. */
export function resetUnreadBodyRegistryForTests(): void {
  unreadBodies = undefined;
}

function cancelled(): Error {
  return new Error('Request cancelled');
}

function toBytes(chunk: unknown): Uint8Array {
  if (chunk instanceof Uint8Array) return chunk;
  if (chunk instanceof ArrayBuffer) return new Uint8Array(chunk);
  if (Array.isArray(chunk)) return Uint8Array.from(chunk as number[]);
  throw new Error('Unexpected body chunk from the shell');
}

function ignore(): void {
  // a cancel that fails has nothing left to release
}

function buildResponse(body: ReadableStream<Uint8Array> | null, r: FetchSendResult): Response {
  const headers = new Headers();
  for (const [name, value] of r.headers ?? []) {
    try {
      headers.append(name, value);
    } catch {
      // a header the web platform refuses is dropped
    }
  }
  const constructible = r.status >= 200 && r.status <= 599;
  const res = new Response(body, { status: constructible ? r.status : 200, statusText: r.statusText, headers });
  if (!constructible) {
    Object.defineProperty(res, 'status', { value: r.status });
    Object.defineProperty(res, 'ok', { value: false });
  }
  Object.defineProperty(res, 'url', { value: r.url });
  return res;
}

export async function shellHttpFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
  if (signal?.aborted) throw cancelled();

  const request = new Request(input, { ...init, signal: undefined });
  const headers = new Headers(request.headers);
  if (init?.headers) new Headers(init.headers).forEach((value, name) => headers.set(name, value));
  const bytes = new Uint8Array(await request.arrayBuffer());
  const headerList: [string, string][] = [];
  headers.forEach((value, name) => headerList.push([name, value]));

  const rid = await invoke<number>('plugin:http|fetch', {
    clientConfig: {
      method: request.method,
      url: request.url,
      headers: headerList,
      data: bytes.length > 0 ? Array.from(bytes) : null,
    },
  });
  if (signal?.aborted) {
    invoke('plugin:http|fetch_cancel', { rid }).catch(ignore);
    throw cancelled();
  }
  const onAbortRequest = () => {
    invoke('plugin:http|fetch_cancel', { rid }).catch(ignore);
  };
  signal?.addEventListener('abort', onAbortRequest, { once: true });

  let sent: FetchSendResult;
  try {
    sent = await invoke<FetchSendResult>('plugin:http|fetch_send', { rid });
  } catch (e) {
    throw signal?.aborted ? cancelled() : e;
  } finally {
    signal?.removeEventListener('abort', onAbortRequest);
  }
  if (signal?.aborted) throw cancelled();

  const bodyRid = sent.rid;
  if (NULL_BODY_STATUSES.has(sent.status) || request.method === 'HEAD') {
    // Nothing will ever be read from it: give the handle back now.
    invoke('plugin:http|fetch_cancel_body', { rid: bodyRid }).catch(ignore);
    return buildResponse(null, sent);
  }

  let finished = false;
  const cancelBody = () => {
    if (finished) return;
    finished = true;
    invoke('plugin:http|fetch_cancel_body', { rid: bodyRid }).catch(ignore);
  };
  let onAbortBody: (() => void) | undefined;
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      // Also after the last chunk arrived: read-ahead data not yet consumed is dropped, as in fetch.
      onAbortBody = () => {
        controller.error(cancelled());
        cancelBody();
      };
      signal?.addEventListener('abort', onAbortBody, { once: true });
    },
    async pull(controller) {
      try {
        const chunk = toBytes(await invoke('plugin:http|fetch_read_body', { rid: bodyRid }));
        if (finished) return;
        if (chunk.length === 0 || chunk[chunk.length - 1] === 1) {
          finished = true;  // the shell released the handle with the end flag
          controller.close();
          return;
        }
        controller.enqueue(chunk.subarray(0, chunk.length - 1));
      } catch (e) {
        if (finished) return;
        controller.error(e);
        cancelBody();
      }
    },
    cancel() {
      if (onAbortBody) signal?.removeEventListener('abort', onAbortBody);
      cancelBody();
    },
  }, { highWaterMark: READ_AHEAD_BYTES, size: (chunk) => chunk.byteLength });
  const res = buildResponse(body, sent);
  releaseWhenCollected(res, cancelBody);
  return res;
}
