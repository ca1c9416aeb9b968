// Fetch that travels through the shell's HTTP command inside the desktop shell.
import { flags } from '../platform';
import { BridgeUnavailableError, hasBridge } from '../shell/bridge';
import { debugEnabled } from '../log';

export type FetchFn = (input: RequestInfo | URL, init?: RequestInit) => Promise<Response>;

export function webFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  return globalThis.fetch(input, init);
}

export type UploadFn = (
  url: string,
  init: { method: string; headers: Record<string, string>; body: FormData },
  onProgress: (loaded: number, total: number) => void,
) => Promise<Response>;

function parseHeaders(raw: string): Headers {
  const headers = new Headers();
  for (const line of raw.split('\r\n')) {
    const colon = line.indexOf(':');
    if (colon > 0) headers.append(line.slice(0, colon).trim(), line.slice(colon + 1).trim());
  }
  return headers;
}

/** The web view's own request with upload progress, which fetch does not report; answers like fetch. */
export const xhrUpload: UploadFn = (url, init, onProgress) =>
  new Promise((resolve, reject) => {
    const xhr = new XMLHttpRequest();
    xhr.open(init.method, url);
    for (const [name, value] of Object.entries(init.headers)) xhr.setRequestHeader(name, value);
    xhr.upload.onprogress = (e) => {
      if (e.lengthComputable) onProgress(e.loaded, e.total);
    };
    xhr.onload = () => {
      const noBody = xhr.status === 204 || xhr.status === 205 || xhr.status === 304;
      resolve(new Response(noBody ? null : xhr.responseText, { status: xhr.status, statusText: xhr.statusText, headers: parseHeaders(xhr.getAllResponseHeaders()) }));
    };
    // Network failures look like fetch's, so callers treat both transports alike.
    xhr.onerror = () => reject(new TypeError('Failed to fetch'));
    xhr.ontimeout = xhr.onerror;
    xhr.onabort = () => reject(new DOMException('The upload was aborted.', 'AbortError'));
    xhr.send(init.body);
  });

function shellAvailable(): boolean {
  return flags.isDesktopShell && !flags.isWebBuild && hasBridge();
}

function abortReason(signal: AbortSignal): unknown {
  return signal.reason ?? new DOMException('The operation was aborted.', 'AbortError');
}

function isAbortLike(e: unknown): boolean {
  const name = (e as { name?: unknown } | null)?.name;
  return name === 'AbortError' || name === 'TimeoutError';
}

/**
 * What the web view's fetch rejects with for the same failure: the signal's reason once it
 * was aborted, otherwise a TypeError. The shell's own text (which names the address and the
 * transport's error) stays on `cause` for logs, never in the message a user could see.
 */
export function asFetchFailure(e: unknown, signal?: AbortSignal | null): unknown {
  if (signal?.aborted) return abortReason(signal);
  if (isAbortLike(e)) return e;
  return new TypeError('Failed to fetch', { cause: e });
}

function rebuild(res: Response, body: ReadableStream<Uint8Array>): Response {
  const constructible = res.status >= 200 && res.status <= 599;
  const out = new Response(body, { status: constructible ? res.status : 200, statusText: res.statusText, headers: res.headers });
  if (!constructible) {
    Object.defineProperty(out, 'status', { value: res.status });
    Object.defineProperty(out, 'ok', { value: false });
  }
  Object.defineProperty(out, 'url', { value: res.url });
  return out;
}

/** The same response, whose body fails the way fetch's body does when the transfer breaks. */
function withFetchBodyErrors(res: Response, signal?: AbortSignal | null): Response {
  const inner = res.body;
  if (!inner) return res;
  const reader = inner.getReader();
  const body = new ReadableStream<Uint8Array>(
    {
      // Holds the shell's response, whose collection would release the transfer under us.
      source: res,
      async pull(controller) {
        try {
          const { done, value } = await reader.read();
          if (done) controller.close();
          else controller.enqueue(value);
        } catch (e) {
          controller.error(asFetchFailure(e, signal));
        }
      },
      cancel(reason) {
        return reader.cancel(reason);
      },
    } as UnderlyingDefaultSource<Uint8Array> & { source: Response },
    { highWaterMark: 0 },
  );
  return rebuild(res, body);
}

/**
 * The shell's HTTP command shaped exactly like the web view's fetch, results and failures
 * alike, so nothing above this adapter needs to know which one carried a request.
 */
export function fetchLike(shellHttp: FetchFn, fallback: FetchFn = webFetch): FetchFn {
  return async (input, init) => {
    const signal = init?.signal ?? (input instanceof Request ? input.signal : undefined);
    let res: Response;
    try {
      res = await shellHttp(input, init);
    } catch (e) {
      // The bridge went away: the command cannot be loaded, so the web view's fetch serves.
      if (e instanceof BridgeUnavailableError && !signal?.aborted) return fallback(input, init);
      if ((e as { name?: unknown } | null)?.name !== 'AbortError' && !signal?.aborted && debugEnabled()) {
        console.debug('[Veko:http] shell request failed:', e instanceof Error ? e.message : e);
      }
      throw asFetchFailure(e, signal);
    }
    return withFetchBodyErrors(res, signal);
  };
}

let shellTransport: Promise<FetchFn | null> | undefined;

/** Loads the shell transport once; null when it cannot be loaded (then the web view's fetch serves). */
export function loadShellTransport(): Promise<FetchFn | null> {
  if (!shellTransport) {
    shellTransport = shellAvailable()
      ? import('../shell/http').then(
          (m) => fetchLike(m.shellHttpFetch),
          () => null,
        )
      : Promise.resolve(null);
  }
  return shellTransport;
}

export async function shellFetch(input: RequestInfo | URL, init?: RequestInit): Promise<Response> {
  const transport = await loadShellTransport();
  return (transport ?? webFetch)(input, init);
}
