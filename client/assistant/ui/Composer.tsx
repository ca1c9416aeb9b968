// The composer: question text, context assets, attachments, slash menu and answer mode.
import { useEffect, useRef, useState, type KeyboardEvent, type RefObject } from 'react';
import { useStore } from 'zustand';
import { api } from '../../core/api';
import { onAppEvent } from '../../core/events/appEvents';
import { normalizeAssetType } from '../../shared/asset/assetRef';
import { ACCEPT_ATTRIBUTE, checkFile, CONTEXT_LIMIT, isTemporaryId } from '../chatStore';
import { slashMenuItems } from '../commands';
import { chatStore } from '../instance';
import type { AssetRef, AssetType, Attachment } from '../types';
import { BoltIcon, ClipIcon, FileIcon, GlobeIcon, ImageIcon, LayersIcon, PlusIcon, SendIcon, WarnIcon } from './icons';
import { useDismiss } from '../../shared/ui/useDismiss';

export const ROTATING_PROMPTS = [
  'Ask about AAPL earnings…',
  'Compare BTC vs ETH (30d)…',
  'Show NVDA insider trades…',
  "What's the FOMC outlook?",
  'Screen high-momentum tech stocks…',
  'Drag a chart or drop a 10-K PDF…',
  '¿Cómo va el IBEX 35 hoy?',
  'Latest news + sentiment on TSLA…',
];

const COMPOSER_PLACEHOLDER = 'Ask about any asset…';

const TYPE_CODES: Record<AssetType, string> = { STOCK: 'STK', CRYPTO: 'CRY', FOREX: 'FX', COMMODITY: 'CMD' };

/**
 * Types out, holds and erases the prompts in turn as the field's placeholder while the composer is
 * idle, and puts `fallback` back when it is not. Written straight to the element: a state update
 * every ~40 ms would redraw the whole composer for as long as the window stays open.
 */
export function useRotatingPlaceholder(field: RefObject<HTMLTextAreaElement | null>, active: boolean, fallback: string): void {
  useEffect(() => {
    const el = field.current;
    if (!el) return;
    const show = (text: string) => {
      el.placeholder = text || fallback;
    };
    if (!active) {
      show('');
      return;
    }
    let timer: ReturnType<typeof setTimeout>;
    let index = 0;
    let shown = 0;
    const typeNext = () => {
      const prompt = ROTATING_PROMPTS[index];
      shown += 1;
      show(prompt.slice(0, shown));
      timer = shown < prompt.length ? setTimeout(typeNext, 28 + Math.random() * 24) : setTimeout(erase, 2200);
    };
    const erase = () => {
      shown -= 1;
      show(ROTATING_PROMPTS[index].slice(0, shown));
      if (shown > 0) timer = setTimeout(erase, 16);
      else
        timer = setTimeout(() => {
          index = (index + 1) % ROTATING_PROMPTS.length;
          typeNext();
        }, 400);
    };
    timer = setTimeout(typeNext, 600);
    return () => {
      clearTimeout(timer);
      show('');
    };
  }, [field, active, fallback]);
}

type SearchHit = AssetRef;

async function searchAssets(q: string): Promise<SearchHit[]> {
  const res = await api.get<unknown>(`/assets/search?q=${encodeURIComponent(q)}&limit=8`);
  const raw = Array.isArray(res)
    ? res
    : res && typeof res === 'object'
      ? ((res as Record<string, unknown>).results ?? (res as Record<string, unknown>).assets ?? (res as Record<string, unknown>).data)
      : [];
  if (!Array.isArray(raw)) return [];
  const hits: SearchHit[] = [];
  for (const r of raw) {
    if (!r || typeof r !== 'object') continue;
    const o = r as Record<string, unknown>;
    const type = normalizeAssetType(o.type ?? o.assetType);
    if (typeof o.symbol !== 'string' || !type) continue;
    hits.push({ symbol: o.symbol, name: typeof o.name === 'string' ? o.name : o.symbol, type });
  }
  return hits.slice(0, 8);
}

function AssetPicker({
  context,
  onAdd,
  onClose,
  toggle,
}: {
  context: AssetRef[];
  onAdd: (a: AssetRef) => void;
  onClose: () => void;
  /** The button that opens and closes the picker; pressing it is not an outside click. */
  toggle: RefObject<HTMLButtonElement | null>;
}) {
  const [q, setQ] = useState('');
  // The last answer and the term it was for: until the current term has one, it is still searching.
  const [answer, setAnswer] = useState<{ term: string; hits: SearchHit[] } | null>(null);
  const input = useRef<HTMLInputElement>(null);
  const box = useRef<HTMLDivElement>(null);
  const seq = useRef(0);
  // The owner passes a new callback on every render; the listeners below must not restart for it.
  const closeRef = useRef(onClose);
  useEffect(() => {
    closeRef.current = onClose;
  }, [onClose]);
  useEffect(() => {
    const t = setTimeout(() => input.current?.focus(), 50);
    return () => clearTimeout(t);
  }, []);
  // The field handles Escape itself.
  useDismiss(true, box, () => closeRef.current(), { inside: [toggle], escape: false });
  const term = q.trim();
  useEffect(() => {
    if (term.length < 2) return;
    const id = ++seq.current;
    const t = setTimeout(() => {
      searchAssets(term)
        .catch(() => [] as SearchHit[])
        .then((r) => {
          if (id === seq.current) setAnswer({ term, hits: r });
        });
    }, 300);
    return () => clearTimeout(t);
  }, [term]);
  const searching = term.length >= 2 && answer?.term !== term;
  const hits = answer?.term === term ? answer.hits : [];
  const full = context.length >= CONTEXT_LIMIT;
  return (
    <div className="vc-picker" ref={box} data-testid="asset-picker">
      <div className="vc-picker-head">
        <input
          ref={input}
          className="vc-input"
          placeholder="Search assets..."
          value={q}
          onChange={(e) => setQ(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === 'Escape') {
              e.stopPropagation();
              e.preventDefault();
              onClose();
            }
          }}
        />
        <button type="button" className="vk-icon-button" aria-label="Close" onClick={onClose}>
          ✕
        </button>
      </div>
      {term.length < 2 ? (
        <div className="vc-muted vc-small">Drag &amp; drop assets and folders from your watchlist too</div>
      ) : searching ? (
        <div className="vc-muted vc-small">
          <span className="vc-spinner-inline" /> Searching…
        </div>
      ) : hits.length === 0 ? (
        <div className="vc-muted vc-small">No results</div>
      ) : (
        <ul className="vc-picker-list">
          {hits.map((h) => {
            const added = context.some((c) => c.symbol === h.symbol);
            return (
              <li key={`${h.type}-${h.symbol}`}>
                <button
                  type="button"
                  className="vc-picker-row"
                  disabled={added || full}
                  onClick={() => {
                    onAdd({ symbol: h.symbol, type: h.type, name: h.name });
                    setQ('');
                    input.current?.focus();
                  }}
                >
                  <strong>{h.symbol.length > 7 ? `${h.symbol.slice(0, 6)}…` : h.symbol}</strong>
                  <span className="vc-picker-name">{h.name}</span>
                  <span className="vc-muted">{TYPE_CODES[h.type]}</span>
                  {added && <span className="vc-muted">added</span>}
                </button>
              </li>
            );
          })}
        </ul>
      )}
      {context.length > 0 && (
        <div className="vc-muted vc-small">
          {context.length}/{CONTEXT_LIMIT} assets{full ? ' · limit reached' : ''}
        </div>
      )}
    </div>
  );
}

function AttachmentChip({ a, onRemove }: { a: Attachment; onRemove: () => void }) {
  const icon = a.status === 'PROCESSING' ? <span className="vc-spinner-inline" /> : a.status === 'FAILED' ? <WarnIcon /> : a.mimeType.startsWith('image/') ? <ImageIcon /> : <FileIcon />;
  // Until the upload answers, the record has its temporary id and the bar shows the bytes sent.
  const uploading = a.status === 'PROCESSING' && isTemporaryId(a.id);
  const percent = Math.round(Math.min(Math.max(a.uploadProgress ?? 0, 0), 1) * 100);
  const title = a.status === 'FAILED' ? (a.errorMessage ?? 'Upload failed') : a.pageCount != null ? `${a.filename} — ${a.pageCount} pages` : a.filename;
  return (
    <span className={`vc-chip vc-attachment vc-attachment-${a.status.toLowerCase()}`} title={title} data-testid="attachment-chip">
      {icon} {a.filename}
      {a.status === 'READY' && (a.pageCount ?? 0) > 1 ? ` ${a.pageCount}p` : ''}
      {uploading && (
        <span className="vc-upload-bar" role="progressbar" aria-label={`Uploading ${a.filename}`} aria-valuemin={0} aria-valuemax={100} aria-valuenow={percent}>
          <span style={{ width: `${percent}%` }} />
        </span>
      )}
      <button type="button" className="vc-chip-x" aria-label={`Remove ${a.filename}`} onClick={onRemove}>
        ✕
      </button>
    </span>
  );
}

export function Composer({ tabId, onFocusChange }: { tabId: string; onFocusChange: (focused: boolean) => void }) {
  const tab = useStore(chatStore, (s) => s.tabs.find((t) => t.id === tabId) ?? s.activeTab());
  const chatMode = useStore(chatStore, (s) => s.chatMode);
  const useSearch = useStore(chatStore, (s) => s.useSearch);
  const [text, setText] = useState('');
  const [focused, setFocused] = useState(false);
  const [pickerOpen, setPickerOpen] = useState(false);
  const [slashIndex, setSlashIndex] = useState(0);
  const [fileError, setFileError] = useState<string | null>(null);
  const [narrow, setNarrow] = useState(false);
  const area = useRef<HTMLTextAreaElement>(null);
  const files = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLDivElement>(null);
  const pickerToggle = useRef<HTMLButtonElement>(null);

  const streaming = tab.isStreaming;
  const processing = tab.pendingAttachments.some((a) => a.status === 'PROCESSING');
  useRotatingPlaceholder(area, !text && !focused && !streaming, COMPOSER_PLACEHOLDER);
  const slash = slashMenuItems(text);
  const selected = Math.min(slashIndex, Math.max(0, slash.length - 1));

  useEffect(() => setSlashIndex(0), [text]);
  useEffect(
    () =>
      onAppEvent('veko:focus-chat', () => {
        requestAnimationFrame(() => area.current?.focus());
      }),
    [],
  );
  useEffect(() => {
    const el = root.current;
    if (!el || typeof ResizeObserver === 'undefined') return;
    const ro = new ResizeObserver(() => setNarrow(el.clientWidth < 380));
    ro.observe(el);
    return () => ro.disconnect();
  }, []);

  const grow = () => {
    const el = area.current;
    if (!el) return;
    el.style.height = 'auto';
    el.style.height = `${Math.min(el.scrollHeight, 120)}px`;
  };
  const send = () => {
    if (streaming || processing || !text.trim()) return;
    void chatStore.getState().sendMessage(text);
    setText('');
    requestAnimationFrame(() => {
      if (area.current) area.current.style.height = '';
    });
  };
  const complete = (trigger: string) => {
    setText(`/${trigger} `);
    area.current?.focus();
  };
  const onKeyDown = (e: KeyboardEvent<HTMLTextAreaElement>) => {
    if (slash.length) {
      if (e.key === 'ArrowDown') {
        e.preventDefault();
        setSlashIndex(Math.min(selected + 1, slash.length - 1));
        return;
      }
      if (e.key === 'ArrowUp') {
        e.preventDefault();
        setSlashIndex(Math.max(selected - 1, 0));
        return;
      }
      if (e.key === 'Tab') {
        e.preventDefault();
        complete(slash[selected].trigger);
        return;
      }
    }
    if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      send();
    }
  };
  const pickFiles = (list: FileList | null) => {
    const chosen = Array.from(list ?? []);
    if (!chosen.length) return;
    for (const f of chosen) {
      const problem = checkFile(f);
      if (problem) {
        setFileError(`${f.name}: ${problem}`);
        return;
      }
    }
    setFileError(null);
    void chatStore.getState().attachFiles(chosen);
  };
  const setFocus = (f: boolean) => {
    setFocused(f);
    onFocusChange(f);
  };

  return (
    <div className="vc-composer" ref={root} data-testid="composer">
      {tab.pendingAttachments.length > 0 && (
        <div className="vc-chips">
          {tab.pendingAttachments.map((a) => (
            <AttachmentChip key={a.id} a={a} onRemove={() => chatStore.getState().removeAttachment(a.id)} />
          ))}
        </div>
      )}
      {processing && (
        <div className="vc-muted vc-small">
          <span className="vc-spinner-inline" /> Analyzing files...
        </div>
      )}
      {fileError && (
        <div className="vc-error vc-small" role="alert">
          {fileError}
          <button type="button" className="vk-icon-button" aria-label="Dismiss" onClick={() => setFileError(null)}>
            ✕
          </button>
        </div>
      )}
      {(tab.currentContext.length > 0 || pickerOpen) && (
        <div className="vc-chips" data-testid="context-chips">
          {tab.currentContext.map((a) => (
            <span key={a.symbol} className="vc-chip vc-context-chip">
              {a.symbol}
              <button type="button" className="vc-chip-x" aria-label={`Remove ${a.symbol}`} onClick={() => chatStore.getState().removeContext(a.symbol)}>
                ✕
              </button>
            </span>
          ))}
        </div>
      )}
      {pickerOpen && (
        <AssetPicker
          context={tab.currentContext}
          onAdd={(a) => chatStore.getState().addContext(a)}
          onClose={() => setPickerOpen(false)}
          toggle={pickerToggle}
        />
      )}
      {slash.length > 0 && (
        <div className="vc-slash" role="listbox" data-testid="slash-menu">
          {slash.map((c, i) => (
            <div
              key={c.trigger}
              role="option"
              aria-selected={i === selected}
              className={`vc-slash-row${i === selected ? ' vc-selected' : ''}`}
              onMouseEnter={() => setSlashIndex(i)}
              onMouseDown={(e) => {
                e.preventDefault();
                complete(c.trigger);
              }}
            >
              <strong>/{c.trigger}</strong> <span className="vc-muted">{c.hint}</span>
            </div>
          ))}
          <div className="vc-muted vc-small">
            <kbd>Tab</kbd> autocomplete <kbd>↑↓</kbd> navigate
          </div>
        </div>
      )}
      <div className="vc-input-row">
        <button
          ref={pickerToggle}
          type="button"
          className="vk-icon-button"
          title="Add assets to analyze"
          aria-label="Add assets to analyze"
          disabled={streaming}
          aria-expanded={pickerOpen}
          onClick={() => setPickerOpen(!pickerOpen)}
        >
          <PlusIcon />
        </button>
        <button type="button" className="vk-icon-button" title="Attach PDF or image" aria-label="Attach PDF or image" disabled={streaming} onClick={() => files.current?.click()}>
          <ClipIcon />
        </button>
        <input
          ref={files}
          type="file"
          multiple
          hidden
          accept={ACCEPT_ATTRIBUTE}
          data-testid="file-input"
          onChange={(e) => {
            pickFiles(e.target.files);
            e.target.value = '';
          }}
        />
        <textarea
          ref={area}
          className="vc-textarea vc-composer-text"
          rows={1}
          value={text}
          placeholder={COMPOSER_PLACEHOLDER}
          aria-label="Message"
          onChange={(e) => {
            setText(e.target.value);
            grow();
          }}
          onKeyDown={onKeyDown}
          onFocus={() => setFocus(true)}
          onBlur={() => setFocus(false)}
        />
        <button
          type="button"
          className="vc-mode"
          disabled={streaming}
          title={chatMode === 'fast' ? 'Fast mode: quick responses (~15s)' : 'Deep mode: thorough analysis (~60-90s)'}
          onClick={() => chatStore.getState().setChatMode(chatMode === 'fast' ? 'deep' : 'fast')}
        >
          {chatMode === 'fast' ? <BoltIcon /> : <LayersIcon />}
          {!narrow && (chatMode === 'fast' ? ' Fast' : ' Deep')}
        </button>
        <button
          type="button"
          className={`vc-mode${useSearch ? ' vc-mode-on' : ''}`}
          disabled={streaming}
          aria-pressed={useSearch}
          title={
            useSearch
              ? 'Web/X search ON: besides the chat tools, the model may also search the web and X'
              : 'Web/X search OFF: chat uses only internal tools (Polygon, EODHD, etc.)'
          }
          onClick={() => chatStore.getState().setUseSearch(!useSearch)}
        >
          <GlobeIcon />
          {!narrow && ' Search'}
        </button>
        {streaming ? (
          <button type="button" className="vk-button" onClick={() => chatStore.getState().stopStreaming()} data-testid="stop-button">
            Stop generating
          </button>
        ) : (
          <button
            type="button"
            className="vk-button vk-button-primary"
            disabled={!text.trim() || processing}
            title={processing ? 'Wait until attached files finish analyzing' : 'Send message'}
            aria-label="Send message"
            onClick={send}
            data-testid="send-button"
          >
            <SendIcon />
          </button>
        )}
      </div>
    </div>
  );
}
