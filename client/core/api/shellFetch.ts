// Fetch that travels through the shell's HTTP command inside the desktop shell.
import { flags } from '../platform';
import { hasBridge } from '../shell/bridge';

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

function useShell(): boolean {
  return flags.isDesktopShell && !flags.isWebBuild && hasBridge();
}

let shellTransport: Promise<FetchFn | null> | undefined;

/** Loads the shell transport once; null when it cannot be loaded (then the web view's fetch serves). */
export function loadShellTransport(): Promise<FetchFn | null> {
  if (!shellTransport) {
    shellTransport = useShell()
      ? import('../shell/http').then(
          (m) => m.shellHttpFetch,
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
