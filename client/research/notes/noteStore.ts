// Markdown notes per asset, kept on the backend. The store shows each change at once, sends it,
// and puts the old state back when the backend refuses. Every list keeps the newest change first.
// A sign-out empties the store and drops the answers still on their way.
import { createStore, type StoreApi } from 'zustand/vanilla';

export interface Note {
  id: string;
  symbol: string;
  content: string;
  pinned: boolean;
  createdAt: string;
  updatedAt: string;
}

export const NOTE_LIMIT = 16 * 1024;
export const LIST_LIMIT = 100;
export const LOAD_FAILED = 'Failed to load notes';
const LOCAL_PREFIX = 'local-';

export interface NotesApi {
  get<T = unknown>(path: string): Promise<T>;
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  patch<T = unknown>(path: string, body?: unknown): Promise<T>;
  delete<T = unknown>(path: string): Promise<T | undefined>;
}

export interface NoteState {
  bySymbol: Record<string, Note[]>;
  global: Note[] | null;
  loadingSymbol: Record<string, boolean>;
  errorBySymbol: Record<string, string | null>;
  /** The cursor of the next page per symbol; absent when the list is complete. */
  cursorBySymbol: Record<string, string>;
  loadingMore: Record<string, boolean>;
  loadingGlobal: boolean;
  errorGlobal: string | null;

  loadForSymbol(symbol: string): Promise<void>;
  /** Loads a symbol's notes the first time it is asked for them in this session. */
  ensureLoaded(symbol: string): void;
  loadMore(symbol: string): Promise<void>;
  loadGlobal(): Promise<void>;
  createNote(symbol: string, content: string, pinned?: boolean): Promise<Note>;
  updateNote(id: string, patch: { content?: string; pinned?: boolean }): Promise<Note>;
  togglePin(id: string): Promise<Note>;
  deleteNote(id: string): Promise<void>;
  reset(): void;
}

export interface NoteDeps {
  api: NotesApi;
  now?: () => number;
  random?: () => number;
}

export function isLocalNote(note: Pick<Note, 'id'>): boolean {
  return note.id.startsWith(LOCAL_PREFIX);
}

function localId(random: () => number): string {
  let s = '';
  while (s.length < 8) s += Math.floor(random() * 36).toString(36);
  return LOCAL_PREFIX + s;
}

function isObject(v: unknown): v is Record<string, unknown> {
  return !!v && typeof v === 'object' && !Array.isArray(v);
}

/** A note as the backend sent it, or null when it is not one. */
export function toNote(v: unknown): Note | null {
  if (!isObject(v) || (typeof v.id !== 'string' && typeof v.id !== 'number')) return null;
  const str = (x: unknown) => (typeof x === 'string' ? x : '');
  return {
    id: String(v.id),
    symbol: str(v.symbol).toUpperCase(),
    content: str(v.content),
    pinned: v.pinned === true,
    createdAt: str(v.createdAt),
    updatedAt: str(v.updatedAt) || str(v.createdAt),
  };
}

function page(answer: unknown): { items: Note[]; cursor: string | null } {
  const o = isObject(answer) ? answer : {};
  const items = (Array.isArray(o.items) ? o.items : []).map(toNote).filter((n): n is Note => n !== null);
  const next = o.nextCursor ?? o.next_cursor ?? null;
  return { items, cursor: typeof next === 'string' && next ? next : typeof next === 'number' ? String(next) : null };
}

function listPath(params: { symbol?: string; limit?: number; cursor?: string }): string {
  const q: string[] = [];
  if (params.symbol) q.push(`symbol=${encodeURIComponent(params.symbol)}`);
  if (params.limit !== undefined) q.push(`limit=${params.limit}`);
  if (params.cursor) q.push(`cursor=${encodeURIComponent(params.cursor)}`);
  return `/asset-notes${q.length ? `?${q.join('&')}` : ''}`;
}

const notePath = (id: string) => `/asset-notes/${encodeURIComponent(id)}`;

function errorText(e: unknown, fallback: string): string {
  return e instanceof Error && e.message ? e.message : fallback;
}

export type NoteStoreApi = StoreApi<NoteState>;

export function createNoteStore(deps: NoteDeps): NoteStoreApi {
  const now = deps.now ?? Date.now;
  const random = deps.random ?? Math.random;
  const api = deps.api;
  // Bumped by reset: answers of an earlier session are dropped.
  let generation = 0;
  // Notes removed while a list read was on its way must not come back with it.
  const deleting = new Set<string>();
  const requested = new Set<string>();

  return createStore<NoteState>()((set, get) => {
    const current = (g: number) => g === generation;

    const find = (id: string): Note | undefined => {
      for (const list of Object.values(get().bySymbol)) {
        const n = list.find((x) => x.id === id);
        if (n) return n;
      }
      return get().global?.find((x) => x.id === id);
    };

    /** Replaces the note `id` by `next` wherever it is; `front` moves it to the front. */
    const replace = (id: string, next: Note, front: boolean) =>
      set((s) => {
        const swap = (list: Note[]) => {
          const at = list.findIndex((x) => x.id === id);
          if (at < 0) return list;
          const out = list.slice();
          if (front) {
            out.splice(at, 1);
            out.unshift(next);
          } else out[at] = next;
          return out;
        };
        const bySymbol: Record<string, Note[]> = {};
        for (const [sym, list] of Object.entries(s.bySymbol)) bySymbol[sym] = swap(list);
        return { bySymbol, global: s.global ? swap(s.global) : null };
      });

    /** Replaces `from` by `to` only while `from` is still what the store holds (a later change wins). */
    const replaceIfSame = (from: Note, to: Note) => {
      if (find(from.id) === from) replace(from.id, to, false);
    };

    const removeEverywhere = (id: string) =>
      set((s) => {
        const bySymbol: Record<string, Note[]> = {};
        for (const [sym, list] of Object.entries(s.bySymbol)) bySymbol[sym] = list.filter((x) => x.id !== id);
        return { bySymbol, global: s.global ? s.global.filter((x) => x.id !== id) : null };
      });

    const putFirst = (note: Note) =>
      set((s) => ({
        bySymbol: { ...s.bySymbol, [note.symbol]: [note, ...(s.bySymbol[note.symbol] ?? []).filter((x) => x.id !== note.id)] },
        global: s.global ? [note, ...s.global.filter((x) => x.id !== note.id)] : null,
      }));

    /** Keeps what changed here while a read was on its way: unconfirmed notes stay first. */
    const adopt = (symbol: string, items: Note[], append: boolean) =>
      set((s) => {
        const held = s.bySymbol[symbol] ?? [];
        const fresh = items.filter((n) => !deleting.has(n.id));
        if (append) {
          const ids = new Set(held.map((n) => n.id));
          return { bySymbol: { ...s.bySymbol, [symbol]: [...held, ...fresh.filter((n) => !ids.has(n.id))] } };
        }
        const pending = held.filter(isLocalNote);
        return { bySymbol: { ...s.bySymbol, [symbol]: [...pending, ...fresh] } };
      });

    return {
      bySymbol: {},
      global: null,
      loadingSymbol: {},
      errorBySymbol: {},
      cursorBySymbol: {},
      loadingMore: {},
      loadingGlobal: false,
      errorGlobal: null,

      async loadForSymbol(raw) {
        const symbol = raw.toUpperCase();
        const g = generation;
        set((s) => ({ loadingSymbol: { ...s.loadingSymbol, [symbol]: true }, errorBySymbol: { ...s.errorBySymbol, [symbol]: null } }));
        try {
          const { items, cursor } = page(await api.get(listPath({ symbol, limit: LIST_LIMIT })));
          if (!current(g)) return;
          adopt(symbol, items, false);
          set((s) => {
            const cursors = { ...s.cursorBySymbol };
            if (cursor) cursors[symbol] = cursor;
            else delete cursors[symbol];
            return { cursorBySymbol: cursors };
          });
        } catch (e) {
          if (!current(g)) return;
          set((s) => ({ errorBySymbol: { ...s.errorBySymbol, [symbol]: errorText(e, LOAD_FAILED) } }));
        } finally {
          if (current(g)) set((s) => ({ loadingSymbol: { ...s.loadingSymbol, [symbol]: false } }));
        }
      },

      ensureLoaded(raw) {
        const symbol = raw.toUpperCase();
        if (requested.has(symbol) || get().loadingSymbol[symbol]) return;
        requested.add(symbol);
        void get().loadForSymbol(symbol);
      },

      async loadMore(raw) {
        const symbol = raw.toUpperCase();
        const cursor = get().cursorBySymbol[symbol];
        if (!cursor || get().loadingMore[symbol]) return;
        const g = generation;
        set((s) => ({ loadingMore: { ...s.loadingMore, [symbol]: true } }));
        try {
          const next = page(await api.get(listPath({ symbol, limit: LIST_LIMIT, cursor })));
          if (!current(g)) return;
          adopt(symbol, next.items, true);
          set((s) => {
            const cursors = { ...s.cursorBySymbol };
            if (next.cursor && next.cursor !== cursor) cursors[symbol] = next.cursor;
            else delete cursors[symbol];
            return { cursorBySymbol: cursors };
          });
        } finally {
          if (current(g)) set((s) => ({ loadingMore: { ...s.loadingMore, [symbol]: false } }));
        }
      },

      async loadGlobal() {
        const g = generation;
        set({ loadingGlobal: true, errorGlobal: null });
        try {
          const { items } = page(await api.get(listPath({ limit: LIST_LIMIT })));
          if (current(g)) set({ global: items.filter((n) => !deleting.has(n.id)) });
        } catch (e) {
          if (current(g)) set({ errorGlobal: errorText(e, LOAD_FAILED) });
        } finally {
          if (current(g)) set({ loadingGlobal: false });
        }
      },

      async createNote(rawSymbol, content, pinned = false) {
        const g = generation;
        const at = new Date(now()).toISOString();
        const symbol = rawSymbol.toUpperCase();
        const local: Note = { id: localId(random), symbol, content, pinned, createdAt: at, updatedAt: at };
        putFirst(local);
        try {
          const saved = toNote(await api.post('/asset-notes', { symbol, content, pinned }));
          if (!saved) throw new Error(`POST /asset-notes: unreadable answer`);
          if (current(g)) replace(local.id, saved, false);
          return saved;
        } catch (e) {
          if (current(g)) removeEverywhere(local.id);
          throw e;
        }
      },

      async updateNote(id, patch) {
        const g = generation;
        const body: { content?: string; pinned?: boolean } = {};
        if (patch.content !== undefined) body.content = patch.content;
        if (patch.pinned !== undefined) body.pinned = patch.pinned;
        const old = find(id);
        if (!old) {
          const saved = toNote(await api.patch(notePath(id), body));
          if (!saved) throw new Error(`PATCH ${notePath(id)}: unreadable answer`);
          return saved;
        }
        const shown: Note = { ...old, ...body, updatedAt: new Date(now()).toISOString() };
        replace(id, shown, true);
        try {
          const saved = toNote(await api.patch(notePath(id), body));
          if (!saved) throw new Error(`PATCH ${notePath(id)}: unreadable answer`);
          if (current(g)) replaceIfSame(shown, saved);
          return saved;
        } catch (e) {
          if (current(g)) replaceIfSame(shown, old);
          throw e;
        }
      },

      async togglePin(id) {
        const g = generation;
        const old = find(id);
        if (!old) throw new Error(`note ${id} is not loaded`);
        const shown: Note = { ...old, pinned: !old.pinned };
        replace(id, shown, false);
        try {
          const saved = toNote(await api.post(`${notePath(id)}/pin`));
          if (!saved) throw new Error(`POST ${notePath(id)}/pin: unreadable answer`);
          if (current(g)) replaceIfSame(shown, saved);
          return saved;
        } catch (e) {
          if (current(g)) replaceIfSame(shown, old);
          throw e;
        }
      },

      async deleteNote(id) {
        const g = generation;
        const old = find(id);
        if (old) removeEverywhere(id);
        deleting.add(id);
        try {
          await api.delete(notePath(id));
        } catch (e) {
          if (current(g) && old) putFirst(old);
          throw e;
        } finally {
          deleting.delete(id);
        }
      },

      reset() {
        generation += 1;
        deleting.clear();
        requested.clear();
        set({
          bySymbol: {},
          global: null,
          loadingSymbol: {},
          errorBySymbol: {},
          cursorBySymbol: {},
          loadingMore: {},
          loadingGlobal: false,
          errorGlobal: null,
        });
      },
    };
  });
}
