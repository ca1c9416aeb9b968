// The daily market-outlook stream: server-sent events over GET, without the session's token.
// Inside the shell it travels through the shell's HTTP command, elsewhere through fetch.
import { EventStreamParser, jsonMessages, shellFetch, warnMalformed, type MalformedHandler } from '../../../core/api';
import { API_URL } from '../../../core/config';

export type OutlookEvent = Record<string, unknown> & { type?: string };

export interface OutlookCallbacks {
  onEvent: (event: OutlookEvent) => void;
  onError: (error: Error) => void;
  onComplete: () => void;
  /** An event whose payload is not JSON; without it a tagged console warning. */
  onMalformed?: MalformedHandler;
}

export interface OutlookDeps {
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  baseUrl: string;
}

export const OUTLOOK_PATH = '/market-outlook/daily/stream?includeAiSummary=true';

/** Each event's JSON object goes out; "[DONE]" and other JSON values carry nothing here. */
export function createOutlookParser(emit: (event: OutlookEvent) => void, onMalformed?: MalformedHandler): EventStreamParser {
  return new EventStreamParser(jsonMessages({ onObject: (obj) => emit(obj as OutlookEvent), onMalformed }));
}

/** Opens the stream; the answer cancels it, after which no callback runs. */
export function openOutlookStream(cb: OutlookCallbacks, deps: OutlookDeps = { fetch: shellFetch, baseUrl: API_URL }): () => void {
  const controller = new AbortController();
  let cancelled = false;
  const live = () => !cancelled;

  void (async () => {
    try {
      const res = await deps.fetch(deps.baseUrl + OUTLOOK_PATH, {
        method: 'GET',
        headers: { Accept: 'text/event-stream' },
        signal: controller.signal,
      });
      if (!res.ok || !res.body) throw new Error(`Market outlook stream: ${res.status}`);
      const reader = res.body.getReader();
      const parser = createOutlookParser(
        (e) => live() && cb.onEvent(e),
        (data, error) => live() && (cb.onMalformed ?? warnMalformed)(data, error),
      );
      for (;;) {
        const { done, value } = await reader.read();
        if (!live()) return;
        if (done) break;
        parser.pushBytes(value);
      }
      parser.end();
      if (live()) cb.onComplete();
    } catch (e) {
      if (!live()) return;
      cb.onError(e instanceof Error ? e : new Error(String(e)));
    }
  })();

  return () => {
    if (cancelled) return;
    cancelled = true;
    controller.abort();
  };
}
