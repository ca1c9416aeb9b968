// Requests to open one asset's notes, waiting for its notes section: the panel may still be
// loading when the request comes. Each request is taken once, so a draft fills the composer a
// single time even when the section is drawn again later.
export interface NotesRequest {
  /** Replaces the composer's text when given. */
  content: string | null;
}

const pending = new Map<string, NotesRequest>();
const listeners = new Set<() => void>();

export function requestNotes(symbol: string, content: string | null): void {
  pending.set(symbol.toUpperCase(), { content });
  for (const l of [...listeners]) l();
}

export function takeNotesRequest(symbol: string): NotesRequest | null {
  const key = symbol.toUpperCase();
  const req = pending.get(key) ?? null;
  pending.delete(key);
  return req;
}

export function onNotesRequest(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}
