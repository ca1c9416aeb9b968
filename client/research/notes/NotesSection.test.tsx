// @vitest-environment jsdom
import { act } from 'react';
import { createRoot, type Root } from 'react-dom/client';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { onAppEvent } from '../../core/events/appEvents';
import { setLanguageOverride } from '../../core/i18n';
import { requestNotes } from './drafts';
import { createNoteStore, type Note, type NotesApi, type NoteStoreApi } from './noteStore';
import { NotesSection } from './NotesSection';

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

type Answer = { ok: unknown } | { fail: Error };

/** A backend whose answers the test queues per method; a call with nothing queued fails. */
function scriptedApi() {
  const queue: Record<string, Answer[]> = { GET: [], POST: [], PATCH: [], DELETE: [] };
  const sent: string[] = [];
  const answer = (method: string) => async (path: string, body?: unknown) => {
    sent.push(`${method} ${path}${body ? ` ${JSON.stringify(body)}` : ''}`);
    const next = queue[method].shift() ?? { fail: new Error(`${method} ${path}: 599`) };
    if ('fail' in next) throw next.fail;
    return next.ok as never;
  };
  const api: NotesApi = { get: answer('GET'), post: answer('POST'), patch: answer('PATCH'), delete: answer('DELETE') };
  return { api, queue, sent };
}

const note = (id: string, content: string, over: Partial<Note> = {}): Note => ({
  id, symbol: 'AAPL', content, pinned: false, createdAt: '2026-12-01T10:00:00.000Z', updatedAt: '2026-12-01T10:00:00.000Z', ...over,
});

let root: Root;
let el: HTMLElement;
let backend: ReturnType<typeof scriptedApi>;
let store: NoteStoreApi;

beforeEach(() => {
  el = document.createElement('div');
  document.body.append(el);
  root = createRoot(el);
  backend = scriptedApi();
  store = createNoteStore({ api: backend.api });
});
afterEach(async () => {
  await act(async () => root.unmount());
  document.body.innerHTML = '';
  setLanguageOverride('auto');
});

async function show(notes: Note[]) {
  backend.queue.GET.push({ ok: { items: notes } });
  await act(async () => root.render(<NotesSection asset={{ symbol: 'AAPL', type: 'STOCK', name: 'Apple' }} store={store} />));
}

const $ = <T extends Element = HTMLElement>(sel: string) => el.querySelector<T & HTMLElement>(sel);
const button = (text: string, within: ParentNode = el) =>
  [...within.querySelectorAll<HTMLButtonElement>('button')].find((b) => b.textContent === text)!;
const items = () => [...el.querySelectorAll('.vk-note')];

function type(area: HTMLTextAreaElement, value: string) {
  const setter = Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value')!.set!;
  setter.call(area, value);
  area.dispatchEvent(new Event('input', { bubbles: true }));
}

async function click(b: HTMLElement) {
  await act(async () => b.click());
}

describe('notes section', () => {
  it('keeps the editor open with the edited text when saving an edit fails, and says so', async () => {
    await show([note('1', 'levels: **180**')]);
    expect($('.vk-note-body strong')?.textContent).toBe('180');
    await click(button('Edit'));
    const editor = $<HTMLTextAreaElement>('textarea[aria-label="Edit note"]')!;
    await act(async () => type(editor, '  levels: 175 then 190  '));
    backend.queue.PATCH.push({ fail: new Error('PATCH /asset-notes/1: 503') });
    await click(button('Save note', $('.vk-notes-editor')!));

    expect(backend.sent).toContain('PATCH /asset-notes/1 {"content":"levels: 175 then 190"}');
    expect($<HTMLTextAreaElement>('textarea[aria-label="Edit note"]')?.value).toBe('  levels: 175 then 190  ');
    expect($('.vk-notes-editor [role="alert"]')?.textContent).toBe('Could not save note. (PATCH /asset-notes/1: 503)');
    // The list itself shows the note as the server still has it.
    expect(store.getState().bySymbol.AAPL[0].content).toBe('levels: **180**');

    backend.queue.PATCH.push({ ok: note('1', 'levels: 175 then 190') });
    await click(button('Save note', $('.vk-notes-editor')!));
    expect($('.vk-notes-editor')).toBeNull();
    expect($('.vk-note-body')?.textContent?.trim()).toBe('levels: 175 then 190');
  });

  it('keeps the composer text when a new note cannot be saved, and clears it once one is', async () => {
    await show([]);
    expect($('.vk-notes-state')?.textContent).toContain('No notes yet for this symbol.');
    const area = $<HTMLTextAreaElement>('textarea[aria-label="New note"]')!;
    await act(async () => type(area, 'buy the dip'));
    await click($('[role="switch"]')!);
    expect($('[role="switch"]')?.getAttribute('aria-checked')).toBe('true');
    backend.queue.POST.push({ fail: new Error('No internet connection') });
    await click(button('Save note'));
    expect(area.value).toBe('buy the dip');
    expect(items()).toHaveLength(0);
    expect($('.vk-notes-composer [role="alert"]')?.textContent).toContain('Could not save note.');

    backend.queue.POST.push({ ok: note('4', 'buy the dip', { pinned: true }) });
    await click(button('Save note'));
    expect(backend.sent.at(-1)).toBe('POST /asset-notes {"symbol":"AAPL","content":"buy the dip","pinned":true}');
    expect(area.value).toBe('');
    expect($('[role="switch"]')?.getAttribute('aria-checked')).toBe('false');
    expect(items().map((li) => li.className)).toEqual(['vk-note vk-note-pinned']);
  });

  it('asks before deleting and brings the note back with a toast when the delete fails', async () => {
    await show([note('1', 'first'), note('2', 'second')]);
    const toasts: string[] = [];
    const off = onAppEvent('veko:toast', (t) => void toasts.push(`${t.kind}: ${t.message}`));
    await click(button('Delete', items()[1]));
    expect(items()[1].textContent).toContain('Delete this note?');
    backend.queue.DELETE.push({ fail: new Error('DELETE /asset-notes/2: 500') });
    await click(button('Delete', items()[1].querySelector('.vk-note-confirm')!));
    off();
    expect(items().map((li) => li.querySelector('.vk-note-body')?.textContent?.trim())).toEqual(['second', 'first']);
    expect(toasts).toEqual(['error: Could not delete note. (DELETE /asset-notes/2: 500)']);
  });

  it('fills the composer from an open-notes request exactly once', async () => {
    requestNotes('aapl', 'watch 180 support');
    await show([]);
    const area = $<HTMLTextAreaElement>('textarea[aria-label="New note"]')!;
    expect(area.value).toBe('watch 180 support');
    await act(async () => type(area, 'my own words'));
    // Drawn again (the tab reopened): the request was used up.
    await act(async () => root.render(<div />));
    await act(async () => root.render(<NotesSection asset={{ symbol: 'AAPL', type: 'STOCK', name: 'Apple' }} store={store} />));
    expect($<HTMLTextAreaElement>('textarea[aria-label="New note"]')!.value).toBe('');
    // A request while the section is up replaces the text.
    await act(async () => requestNotes('AAPL', 'second thought'));
    expect($<HTMLTextAreaElement>('textarea[aria-label="New note"]')!.value).toBe('second thought');
    expect(backend.sent.filter((s) => s.startsWith('GET'))).toHaveLength(1);
  });

  it('draws links safely and speaks Spanish', async () => {
    setLanguageOverride('es');
    await show([note('1', '[x](javascript:alert(1)) <img src=x onerror=alert(1)> [ok](https://example.com)', { pinned: true })]);
    const body = $('.vk-note-body')!;
    expect(body.innerHTML).not.toMatch(/javascript:|onerror/);
    expect(body.querySelector('a[href="https://example.com"]')).not.toBeNull();
    expect($('.vk-notes-title')?.textContent).toBe('Notas');
    expect(button('Guardar nota')).toBeDefined();
    expect(button('Quitar pin')).toBeDefined();
    expect($('.vk-note-tag')?.textContent).toBe('Fijada');
  });
});
