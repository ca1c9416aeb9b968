// Markdown notes for one instrument, at the foot of its asset panel (which holds the "notes"
// anchor around it).
import { useCallback, useEffect, useId, useImperativeHandle, useRef, useState, type MouseEvent, type Ref } from 'react';
import { useStore } from 'zustand';
import { renderMarkdown } from '../../core/markdown/markdown';
import { isSafeLink } from '../../core/markdown/sanitize';
import { showToast } from '../../core/events/appEvents';
import { registerTexts } from '../../core/i18n';
import { useLanguage, useTranslate } from '../../core/i18n/useLanguage';
import { openExternal } from '../../core/shell/opener';
import type { TabAsset } from '../asset/types';
import { onNotesRequest, takeNotesRequest } from './drafts';
import { keepInView } from './keepInView';
import { noteStore as appNoteStore } from './instance';
import { isLocalNote, NOTE_LIMIT, type Note, type NoteStoreApi } from './noteStore';
import { notesTexts } from './texts';
import './notes.css';

registerTexts('notes', notesTexts);

export interface NotesSectionProps {
  asset: TabAsset;
  /** Tests pass their own store. */
  store?: NoteStoreApi;
}

const EMPTY: Note[] = [];

function failure(t: (k: string) => string, key: string, e: unknown): string {
  const detail = e instanceof Error && e.message ? ` (${e.message})` : '';
  return `${t(key)}${detail}`;
}

function useMounted() {
  const mounted = useRef(true);
  useEffect(() => {
    mounted.current = true;
    return () => {
      mounted.current = false;
    };
  }, []);
  return mounted;
}

function onLinkClick(e: MouseEvent<HTMLDivElement>): void {
  const a = (e.target as HTMLElement).closest?.('a');
  if (!a) return;
  e.preventDefault();
  const href = a.getAttribute('href') ?? '';
  if (isSafeLink(href)) void openExternal(href);
}

export function NotesSection({ asset, store = appNoteStore }: NotesSectionProps) {
  const t = useTranslate();
  const symbol = asset.symbol.toUpperCase();
  const titleId = useId();
  const notes = useStore(store, (s) => s.bySymbol[symbol] ?? EMPTY);
  const loaded = useStore(store, (s) => symbol in s.bySymbol);
  const loading = useStore(store, (s) => !!s.loadingSymbol[symbol]);
  const error = useStore(store, (s) => s.errorBySymbol[symbol] ?? null);
  const cursor = useStore(store, (s) => s.cursorBySymbol[symbol]);
  const loadingMore = useStore(store, (s) => !!s.loadingMore[symbol]);

  useEffect(() => store.getState().ensureLoaded(symbol), [store, symbol]);

  const section = useRef<HTMLElement>(null);
  const composer = useRef<ComposerHandle>(null);
  // A request to open these notes ("/note AAPL …") fills the composer once and brings it into view.
  useEffect(() => {
    let release = () => {};
    const take = () => {
      const req = takeNotesRequest(symbol);
      if (!req) return;
      if (req.content !== null) composer.current?.replace(req.content);
      requestAnimationFrame(() => {
        composer.current?.focus({ preventScroll: true });
        release();
        if (section.current) release = keepInView(section.current);
      });
    };
    take();
    const off = onNotesRequest(take);
    return () => {
      off();
      release();
    };
  }, [symbol]);

  let body;
  if (notes.length) {
    body = (
      <>
        <ul className="vk-notes-list" aria-label={t('notes.list', { symbol })}>
          {notes.map((n) => (
            <NoteItem key={n.id} note={n} store={store} />
          ))}
        </ul>
        {cursor ? (
          <button type="button" className="vk-button vk-notes-more" disabled={loadingMore} onClick={() => void store.getState().loadMore(symbol).catch(() => {})}>
            {t('notes.loadMore')}
          </button>
        ) : null}
      </>
    );
  } else if (loading && !loaded) {
    body = <p className="vk-notes-state">{t('notes.loading')}</p>;
  } else if (error) {
    body = (
      <p className="vk-notes-state">
        {t('notes.loadFailed')}{' '}
        <button type="button" className="vk-notes-link" onClick={() => void store.getState().loadForSymbol(symbol)}>
          {t('notes.retry')}
        </button>
      </p>
    );
  } else if (loaded) {
    body = (
      <div className="vk-notes-state">
        <p>{t('notes.empty')}</p>
        <p className="vk-notes-muted">{t('notes.emptyHint')}</p>
      </div>
    );
  } else body = null;

  return (
    <section ref={section} className="vk-notes" aria-labelledby={titleId}>
      <div className="vk-notes-head">
        <h3 id={titleId} className="vk-notes-title">
          {t('notes.title')}
        </h3>
        {notes.length ? (
          <span className="vk-notes-count" title={t('notes.count', { n: notes.length })}>
            {notes.length}
          </span>
        ) : null}
      </div>
      <Composer ref={composer} symbol={symbol} store={store} />
      {body}
    </section>
  );
}

interface ComposerHandle {
  replace(text: string): void;
  focus(options?: FocusOptions): void;
}

function CharsLeft({ used }: { used: number }) {
  const t = useTranslate();
  // The count reads in the system's own number format.
  return <span className="vk-notes-muted">{t('notes.charsLeft', { n: (NOTE_LIMIT - used).toLocaleString() })}</span>;
}

function Composer({ ref, symbol, store }: { ref: Ref<ComposerHandle>; symbol: string; store: NoteStoreApi }) {
  const t = useTranslate();
  const [text, setText] = useState('');
  const [pinned, setPinned] = useState(false);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const area = useRef<HTMLTextAreaElement>(null);
  const mounted = useMounted();

  useImperativeHandle(ref, () => ({
    replace: (v) => {
      setText(v.slice(0, NOTE_LIMIT));
      setError(null);
    },
    focus: (options) => area.current?.focus(options),
  }));

  const save = async () => {
    const trimmed = text.trim();
    if (!trimmed || saving) return;
    setSaving(true);
    setError(null);
    try {
      await store.getState().createNote(symbol, trimmed, pinned);
      if (!mounted.current) return;
      setText('');
      setPinned(false);
    } catch (e) {
      // The text stays where it is: nothing typed is lost.
      if (mounted.current) setError(failure(t, 'notes.saveFailed', e));
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  return (
    <div className="vk-notes-composer">
      <textarea
        ref={area}
        className="vk-notes-input"
        aria-label={t('notes.composerLabel')}
        placeholder={t('notes.placeholder')}
        value={text}
        maxLength={NOTE_LIMIT}
        rows={3}
        onChange={(e) => setText(e.target.value.slice(0, NOTE_LIMIT))}
      />
      <div className="vk-notes-bar">
        <button
          type="button"
          role="switch"
          aria-checked={pinned}
          className={pinned ? 'vk-notes-switch vk-notes-switch-on' : 'vk-notes-switch'}
          title={t('notes.togglePin')}
          onClick={() => setPinned((p) => !p)}
        >
          {pinned ? t('notes.pinned') : t('notes.pin')}
        </button>
        <CharsLeft used={text.length} />
        <button type="button" className="vk-button vk-button-primary vk-notes-save" disabled={!text.trim() || saving} onClick={() => void save()}>
          {saving ? t('notes.saving') : t('notes.save')}
        </button>
      </div>
      {error ? (
        <p className="vk-notes-error" role="alert">
          {error}
        </p>
      ) : null}
      <p className="vk-notes-muted vk-notes-help">{t('notes.help')}</p>
    </div>
  );
}

function NoteItem({ note, store }: { note: Note; store: NoteStoreApi }) {
  const t = useTranslate();
  const lang = useLanguage();
  const [editing, setEditing] = useState<string | null>(null);
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [confirming, setConfirming] = useState(false);
  const mounted = useMounted();
  const editor = useRef<HTMLTextAreaElement>(null);
  const html = useRef<{ source: string; html: string } | null>(null);
  if (html.current?.source !== note.content) html.current = { source: note.content, html: renderMarkdown(note.content) };
  const unconfirmed = isLocalNote(note);

  useEffect(() => {
    if (editing !== null) editor.current?.focus();
    // Only when the editor opens.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [editing !== null]);

  const saveEdit = async () => {
    const trimmed = (editing ?? '').trim();
    if (!trimmed || saving) return;
    setSaving(true);
    setError(null);
    try {
      await store.getState().updateNote(note.id, { content: trimmed });
      if (mounted.current) setEditing(null);
    } catch (e) {
      // The editor stays open with what was typed, and says the save failed.
      if (mounted.current) setError(failure(t, 'notes.saveFailed', e));
    } finally {
      if (mounted.current) setSaving(false);
    }
  };

  const remove = useCallback(() => {
    setConfirming(false);
    store
      .getState()
      .deleteNote(note.id)
      .catch((e) => showToast('error', failure(t, 'notes.deleteFailed', e)));
  }, [note.id, store, t]);

  const flipPin = () => {
    store
      .getState()
      .togglePin(note.id)
      .catch((e) => showToast('error', failure(t, 'notes.pinFailed', e)));
  };

  const when = new Date(note.updatedAt);
  const stamp = Number.isNaN(when.getTime())
    ? ''
    : when.toLocaleString(lang === 'es' ? 'es-ES' : 'en-US', { dateStyle: 'medium', timeStyle: 'short' });

  return (
    <li className={note.pinned ? 'vk-note vk-note-pinned' : 'vk-note'} aria-busy={unconfirmed || undefined}>
      <div className="vk-note-meta">
        {stamp ? <time dateTime={note.updatedAt}>{stamp}</time> : null}
        {note.pinned ? <span className="vk-note-tag">{t('notes.pinned')}</span> : null}
        <span className="vk-note-actions">
          <button type="button" className="vk-notes-link" disabled={unconfirmed || editing !== null} title={note.pinned ? t('notes.unpin') : t('notes.pin')} onClick={flipPin}>
            {note.pinned ? t('notes.unpin') : t('notes.pin')}
          </button>
          <button
            type="button"
            className="vk-notes-link"
            disabled={unconfirmed || editing !== null}
            onClick={() => {
              setError(null);
              setEditing(note.content);
            }}
          >
            {t('notes.edit')}
          </button>
          <button type="button" className="vk-notes-link vk-notes-danger" disabled={unconfirmed || confirming} onClick={() => setConfirming(true)}>
            {t('notes.delete')}
          </button>
        </span>
      </div>
      {confirming ? (
        <div className="vk-note-confirm" role="group" aria-label={t('notes.confirmDelete')}>
          <span>{t('notes.confirmDelete')}</span>
          <button type="button" className="vk-button vk-notes-danger-button" autoFocus onClick={remove}>
            {t('notes.delete')}
          </button>
          <button type="button" className="vk-button" onClick={() => setConfirming(false)}>
            {t('notes.cancel')}
          </button>
        </div>
      ) : null}
      {editing !== null ? (
        <div className="vk-notes-editor">
          <textarea
            ref={editor}
            className="vk-notes-input"
            aria-label={t('notes.editorLabel')}
            value={editing}
            maxLength={NOTE_LIMIT}
            rows={4}
            onChange={(e) => setEditing(e.target.value.slice(0, NOTE_LIMIT))}
          />
          <div className="vk-notes-bar">
            <CharsLeft used={editing.length} />
            <button type="button" className="vk-button" disabled={saving} onClick={() => { setEditing(null); setError(null); }}>
              {t('notes.cancel')}
            </button>
            <button type="button" className="vk-button vk-button-primary" disabled={!editing.trim() || saving} onClick={() => void saveEdit()}>
              {saving ? t('notes.saving') : t('notes.save')}
            </button>
          </div>
          {error ? (
            <p className="vk-notes-error" role="alert">
              {error}
            </p>
          ) : null}
        </div>
      ) : (
        // Rendered through the answers' allow-list sanitiser; links open outside the window.
        <div className="vk-note-body vc-markdown" onClick={onLinkClick} dangerouslySetInnerHTML={{ __html: html.current.html }} />
      )}
    </li>
  );
}
