// The one backend client: JSON requests, uploads and server-sent-event streams.
import { ConnectivityStore } from '../connectivity';
import { API_URL } from '../config';
import { ApiError, isAbortError, offlineError, type ApiMethod } from './errors';
import { SseParser, type StreamEvent } from './sse';
import { loadShellTransport, shellFetch, webFetch, xhrUpload, type FetchFn, type UploadFn } from './shellFetch';

export interface TokenHooks {
  getAccessToken(): string | null | undefined;
  getRefreshToken(): string | null | undefined;
  /** Identifies the session a renewal starts under; it changes when a session ends. */
  sessionGeneration?(): number;
  /**
   * Installs renewed tokens; awaited before any request is resent. Answers false when the
   * session the renewal belonged to has ended meanwhile (then nothing was installed).
   */
  onTokenRefreshed(accessToken: string, refreshToken: string, generation?: number): void | boolean | Promise<void | boolean>;
  /** The session of `generation` cannot be renewed. */
  onAuthFailed(generation?: number): void;
}

export interface RenewedTokens {
  accessToken: string;
  refreshToken: string;
}

/** Renews the session; a failure carrying `status` 401 means the refresh token is no longer valid. */
export type RefreshOperation = (refreshToken: string) => Promise<RenewedTokens>;

export interface UploadOptions {
  onProgress?: (loaded: number, total: number) => void;
}

export interface ApiClientDeps {
  baseUrl: string;
  isOnline: () => boolean;
  /** Transport for JSON requests; resolves once, null means the web fetch. */
  loadTransport: () => Promise<FetchFn | null>;
  /** The web view's own fetch: uploads, streams and requests made before the transport is known. */
  webFetch: FetchFn;
  /** Uploads with progress; without it uploads go through webFetch and report only start and end. */
  webUpload?: UploadFn;
  refresh: RefreshOperation;
  now: () => number;
}

export const STRIKE_THRESHOLD = 3;
export const BLOCK_MS = 30_000;
export const RETRY_WAITS_MS = [500, 1000] as const;
export const STREAM_MAX_RETRIES = 5;
export const STREAM_RETRY_MS = 3000;
export const REFRESH_TIMEOUT_MS = 15_000;

const NULL_HOOKS: TokenHooks = {
  getAccessToken: () => null,
  getRefreshToken: () => null,
  onTokenRefreshed: () => undefined,
  onAuthFailed: () => undefined,
};

const sleep = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

function isTypeError(e: unknown): boolean {
  return e instanceof TypeError;
}

function isEmptyValue(body: unknown): boolean {
  return body === undefined || body === null;
}

/** Reads a 2xx body: empty, 204 and 205 answers are a success without a value. */
async function readJsonBody(res: Response): Promise<unknown> {
  if (res.status === 204 || res.status === 205) return undefined;
  const text = await res.text();
  if (text.trim() === '') return undefined;
  return JSON.parse(text);
}

export class ApiClient {
  readonly baseUrl: string;
  private hooks: TokenHooks = NULL_HOOKS;
  private readonly strikes = new Map<string, number>();
  private readonly blockedUntil = new Map<string, number>();
  private renewal: Promise<boolean> | null = null;
  private transport: FetchFn | null = null;
  private transportRequested = false;

  constructor(private readonly deps: ApiClientDeps) {
    this.baseUrl = deps.baseUrl;
  }

  installTokenHooks(hooks: TokenHooks): void {
    this.hooks = hooks;
  }

  /** Lets the session layer supply its own renewal call (with its time-out). */
  setRefreshOperation(op: RefreshOperation): void {
    this.deps.refresh = op;
  }

  headers(): Record<string, string> {
    const h: Record<string, string> = { 'Content-Type': 'application/json' };
    const token = this.hooks.getAccessToken();
    if (token) h.Authorization = `Bearer ${token}`;
    return h;
  }

  get<T = unknown>(path: string): Promise<T> {
    return this.json<T>('GET', path);
  }

  post<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.json<T>('POST', path, body);
  }

  put<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.json<T>('PUT', path, body);
  }

  patch<T = unknown>(path: string, body?: unknown): Promise<T> {
    return this.json<T>('PATCH', path, body);
  }

  delete<T = unknown>(path: string, options?: { body?: unknown }): Promise<T | undefined> {
    return this.json<T | undefined>('DELETE', path, options?.body, true);
  }

  // ---- strikes and blocking ----

  isBlocked(path: string): boolean {
    const until = this.blockedUntil.get(path);
    if (until === undefined) return false;
    if (until > this.deps.now()) return true;
    this.blockedUntil.delete(path);
    this.strikes.delete(path);
    return false;
  }

  private addStrike(path: string): void {
    const n = (this.strikes.get(path) ?? 0) + 1;
    this.strikes.set(path, n);
    if (n >= STRIKE_THRESHOLD) this.blockedUntil.set(path, this.deps.now() + BLOCK_MS);
  }

  private clearStrikes(path: string): void {
    this.strikes.delete(path);
    this.blockedUntil.delete(path);
  }

  // ---- renewal ----

  /** One renewal at a time; callers that arrive meanwhile share its result. */
  renewSession(): Promise<boolean> {
    if (!this.renewal) {
      this.renewal = this.runRenewal().finally(() => {
        this.renewal = null;
      });
    }
    return this.renewal;
  }

  private async runRenewal(): Promise<boolean> {
    const generation = this.hooks.sessionGeneration?.();
    const refreshToken = this.hooks.getRefreshToken();
    if (!refreshToken) {
      this.hooks.onAuthFailed(generation);
      return false;
    }
    let tokens: RenewedTokens;
    try {
      tokens = await this.deps.refresh(refreshToken);
    } catch (e) {
      // Only the service saying the refresh token is dead ends the session; a lost network,
      // a time-out or a server fault leaves it for the next attempt.
      if ((e as { status?: unknown } | null)?.status === 401) this.hooks.onAuthFailed(generation);
      return false;
    }
    // Installed (in memory at once) before anyone resends; a session ended meanwhile stays ended.
    if ((await this.hooks.onTokenRefreshed(tokens.accessToken, tokens.refreshToken, generation)) === false) return false;
    this.strikes.clear();
    this.blockedUntil.clear();
    return true;
  }

  // ---- transport ----

  private jsonTransport(): FetchFn {
    if (!this.transportRequested) {
      this.transportRequested = true;
      this.deps.loadTransport().then(
        (t) => {
          this.transport = t ?? this.deps.webFetch;
        },
        () => {
          this.transport = this.deps.webFetch;
        },
      );
    }
    return this.transport ?? this.deps.webFetch;
  }

  /** Up to 3 tries, only for network failures, 500 then 1000 ms apart. */
  private async withRetry(send: () => Promise<Response>): Promise<Response> {
    let lastError: unknown;
    for (let attempt = 0; attempt <= RETRY_WAITS_MS.length; attempt++) {
      if (attempt > 0) await sleep(RETRY_WAITS_MS[attempt - 1]!);
      try {
        return await send();
      } catch (e) {
        if (!isTypeError(e) || isAbortError(e)) throw e;
        lastError = e;
      }
    }
    throw lastError;
  }

  /**
   * Renews after a 401 to a request sent with `sentWith`. When another caller's renewal has
   * already replaced that token, the request is simply resent: renewing again would spend the
   * new refresh token for nothing.
   */
  private renewAfter401(sentWith: string | null | undefined): Promise<boolean> {
    if (this.renewal) return this.renewal;
    const current = this.hooks.getAccessToken();
    if (sentWith && current && current !== sentWith) return Promise.resolve(true);
    return this.renewSession();
  }

  /** Sends, and on a 401 takes a strike, renews once and resends with fresh headers. */
  private async sendWithRenewal(path: string, send: () => Promise<Response>): Promise<Response> {
    let sentWith = this.hooks.getAccessToken();
    let res = await this.withRetry(() => {
      sentWith = this.hooks.getAccessToken();
      return send();
    });
    if (res.status === 401) {
      this.addStrike(path);
      if (await this.renewAfter401(sentWith)) {
        res = await this.withRetry(send);
        if (res.status !== 401) this.clearStrikes(path);
      }
    }
    return res;
  }

  private async json<T>(method: Exclude<ApiMethod, 'SSE'>, path: string, body?: unknown, isDelete = false): Promise<T> {
    if (!this.deps.isOnline()) throw offlineError();
    if (this.isBlocked(path)) throw new ApiError(method, path, 401);
    const hasBody = !isEmptyValue(body);
    const url = this.baseUrl + path;
    const send = () =>
      this.jsonTransport()(url, {
        method,
        headers: this.headers(),
        body: hasBody ? JSON.stringify(body) : undefined,
      });
    const res = await this.sendWithRenewal(path, send);
    if (!res.ok) throw new ApiError(method, path, res.status);
    this.clearStrikes(path);
    if (isDelete) {
      if (!hasBody || res.status === 204) return undefined as T;
      const text = await res.text();
      if (!text.trim()) return undefined as T;
      try {
        return JSON.parse(text) as T;
      } catch {
        return undefined as T;
      }
    }
    return (await readJsonBody(res)) as T;
  }

  async upload<T = unknown>(path: string, form: FormData, options?: UploadOptions): Promise<T> {
    if (!this.deps.isOnline()) throw offlineError();
    const headers = () => {
      const h = this.headers();
      delete h['Content-Type'];
      return h;
    };
    if (this.isBlocked(path)) throw new ApiError('POST', path, 401);
    const onProgress = options?.onProgress ?? (() => undefined);
    onProgress(0, 1);
    const url = this.baseUrl + path;
    const upload = this.deps.webUpload;
    const send = upload
      ? () => upload(url, { method: 'POST', headers: headers(), body: form }, onProgress)
      : () => this.deps.webFetch(url, { method: 'POST', headers: headers(), body: form });
    const res = await this.sendWithRenewal(path, send);
    if (res.ok) this.clearStrikes(path);
    onProgress(1, 1);
    if (!res.ok) {
      let detail: string | undefined;
      try {
        const parsed: unknown = await res.json();
        const message = (parsed as { message?: unknown } | null)?.message;
        if (typeof message === 'string' && message) detail = message;
      } catch {
        // no readable detail
      }
      throw new ApiError('POST', path, res.status, detail);
    }
    return (await readJsonBody(res)) as T;
  }

  streamSSE(
    path: string,
    body: unknown,
    onEvent: (e: StreamEvent) => void,
    onError?: (e: Error) => void,
    onEnd?: () => void,
  ): AbortController {
    const handle = new AbortController();
    const signal = handle.signal;
    let failed = false;
    const fail = (e: unknown) => {
      if (failed || signal.aborted || isAbortError(e)) return;
      failed = true;
      onError?.(e instanceof Error ? e : new Error(String(e)));
    };
    if (!this.deps.isOnline()) {
      fail(offlineError());
      return handle;
    }
    if (this.isBlocked(path)) {
      fail(new ApiError('SSE', path, 401));
      return handle;
    }
    const url = this.baseUrl + path;
    let sentWith: string | null | undefined;
    const post = () => {
      sentWith = this.hooks.getAccessToken();
      return this.deps.webFetch(url, { method: 'POST', headers: this.headers(), body: JSON.stringify(body), signal });
    };

    const attempt = async (retries: number): Promise<void> => {
      const retryLater = async () => {
        await sleep(STREAM_RETRY_MS);
        if (!signal.aborted) await attempt(retries + 1);
      };
      let res: Response;
      try {
        res = await post();
      } catch (e) {
        if (signal.aborted) return;
        if (isTypeError(e) && retries < STREAM_MAX_RETRIES) return retryLater();
        throw e;
      }
      if ((res.status === 502 || res.status === 503) && retries < STREAM_MAX_RETRIES) {
        await res.body?.cancel().catch(() => undefined);
        return retryLater();
      }
      let resent = false;
      if (res.status === 401) {
        this.addStrike(path);
        await res.body?.cancel().catch(() => undefined);
        if (!(await this.renewAfter401(sentWith))) throw new ApiError('SSE', path, 401);
        if (signal.aborted) return;
        res = await post();
        resent = true;
        if (res.status !== 401) this.clearStrikes(path);
      } else if (res.ok) {
        this.clearStrikes(path);
      }
      let delivered = false;
      try {
        await this.readStream(path, res, signal, (e) => {
          if (e.type === 'text' || e.type === 'tool_step') delivered = true;
          onEvent(e);
        });
      } catch (e) {
        if (signal.aborted) return;
        if (!resent && !delivered && retries < STREAM_MAX_RETRIES) return retryLater();
        throw e;
      }
      if (!signal.aborted) onEnd?.();
    };

    attempt(0).catch(fail);
    return handle;
  }

  private async readStream(path: string, res: Response, signal: AbortSignal, emit: (e: StreamEvent) => void): Promise<void> {
    if (!res.ok || !res.body) {
      await res.body?.cancel().catch(() => undefined);
      throw new ApiError('SSE', path, res.status);
    }
    const reader = res.body.getReader();
    const parser = new SseParser((e) => {
      if (!signal.aborted) emit(e);
    });
    const onAbort = () => {
      reader.cancel().catch(() => undefined);
    };
    signal.addEventListener('abort', onAbort, { once: true });
    try {
      for (;;) {
        const { done, value } = await reader.read();
        if (signal.aborted) return;
        if (done) break;
        if (value) parser.pushBytes(value);
      }
      parser.end();
    } finally {
      signal.removeEventListener('abort', onAbort);
    }
  }
}

/** The renewal call used until the session layer installs its own: POST /auth/refresh, 15 s. */
export function defaultRefresh(baseUrl: string, fetchFn: FetchFn): RefreshOperation {
  return async (refreshToken) => {
    const res = await fetchFn(`${baseUrl}/auth/refresh`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ refreshToken }),
      signal: AbortSignal.timeout(REFRESH_TIMEOUT_MS),
    });
    if (!res.ok) throw Object.assign(new Error(`Request failed: ${res.status}`), { status: res.status });
    const data = (await res.json()) as Partial<RenewedTokens>;
    if (typeof data.accessToken !== 'string' || typeof data.refreshToken !== 'string') {
      throw new Error('Renewal answer without tokens');
    }
    return { accessToken: data.accessToken, refreshToken: data.refreshToken };
  };
}

export const api = new ApiClient({
  baseUrl: API_URL,
  isOnline: () => ConnectivityStore.getState().isOnline,
  loadTransport: loadShellTransport,
  webFetch: (input, init) => webFetch(input, init),
  webUpload: (url, init, onProgress) => xhrUpload(url, init, onProgress),
  refresh: defaultRefresh(API_URL, shellFetch),
  now: () => Date.now(),
});

export function installTokenHooks(hooks: TokenHooks): void {
  api.installTokenHooks(hooks);
}
