// The daily market-outlook stream: server-sent events over GET, without the session's token.
// Inside the shell it travels through the shell's HTTP command, elsewhere through fetch.
import { shellFetch } from '../../../core/api';
import { API_URL } from '../../../core/config';

export type OutlookEvent = Record<string, unknown> & { type?: string };

export interface OutlookCallbacks {
  onEvent: (event: OutlookEvent) => void;
  onError: (error: Error) => void;
  onComplete: () => void;
}

export interface OutlookDeps {
  fetch: (input: string, init: RequestInit) => Promise<Response>;
  baseUrl: string;
}

export const OUTLOOK_PATH = '/market-outlook/daily/stream?includeAiSummary=true';
const DATA_PREFIX = 'data: ';

/** Splits text at blank lines; each finished event's last "data: " payload that is a JSON object goes out. */
export function createOutlookParser(emit: (event: OutlookEvent) => void) {
  let buffer = '';
  let scanFrom = 0;
  const block = (text: string) => {
    let payload: string | undefined;
    for (const raw of text.split('\n')) {
      const line = raw.endsWith('\r') ? raw.slice(0, -1) : raw;
      if (line.startsWith(DATA_PREFIX)) payload = line.slice(DATA_PREFIX.length);
    }
    if (payload === undefined || payload === '[DONE]') return;
    let parsed: unknown;
    try {
      parsed = JSON.parse(payload);
    } catch {
      return;
    }
    if (parsed && typeof parsed === 'object' && !Array.isArray(parsed)) emit(parsed as OutlookEvent);
  };
  return {
    feed(text: string): void {
      buffer += text;
      let start = 0;
      // Only the new text (and the one character before it) can complete a separator.
      let at = buffer.indexOf('\n\n', Math.max(0, scanFrom - 1));
      while (at >= 0) {
        block(buffer.slice(start, at));
        start = at + 2;
        at = buffer.indexOf('\n\n', start);
      }
      buffer = buffer.slice(start);
      scanFrom = buffer.length;
    },
  };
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
      const decoder = new TextDecoder('utf-8');
      const parser = createOutlookParser((e) => live() && cb.onEvent(e));
      for (;;) {
        const { done, value } = await reader.read();
        if (!live()) return;
        if (done) break;
        parser.feed(decoder.decode(value, { stream: true }));
      }
      parser.feed(decoder.decode());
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
