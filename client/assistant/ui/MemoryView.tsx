// What the analyst remembers about the user: the list of facts, filtering them, and forgetting
// one, the matching ones or all of them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { api as defaultApi } from '../../core/api';
import { AuthStore } from '../../core/auth/authStore';
import { sendAppEvent } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { ChatApi } from '../chatStore';
import {
  factMatches,
  forgetAll,
  forgetFact,
  forgetMatching,
  listFacts,
  MEMORY_CATEGORIES,
  partialDeleteText,
  type ForgetRequest,
  type MemoryCategory,
} from '../memory';
import type { MemoryFact } from '../types';
import { TrashIcon } from './icons';

type Api = Pick<ChatApi, 'get' | 'post' | 'delete'>;
type Confirming = 'all' | 'matching' | null;

export function MemoryView({
  api = defaultApi,
  request = null,
  onRequestApplied,
  onClose,
}: {
  api?: Api;
  /** A forget request to apply once the facts are known (a new object for each request). */
  request?: ForgetRequest | null;
  /** The request has been applied, so showing the view again need not repeat it. */
  onRequestApplied?: () => void;
  onClose: () => void;
}) {
  const t = useTranslate();
  const isGuest = useStore(AuthStore, (s) => s.isGuest);
  const [facts, setFacts] = useState<MemoryFact[] | null>(null);
  const [loadError, setLoadError] = useState(false);
  const [error, setError] = useState('');
  const [notice, setNotice] = useState('');
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState<Confirming>(null);
  const [category, setCategory] = useState<MemoryCategory | null>(null);
  const [symbol, setSymbol] = useState('');
  const applied = useRef<ForgetRequest | null>(null);
  const cancelButton = useRef<HTMLButtonElement>(null);
  const heading = useRef<HTMLHeadingElement>(null);

  const load = useCallback(async () => {
    setLoadError(false);
    try {
      setFacts(await listFacts(api));
    } catch {
      setLoadError(true);
    }
  }, [api]);

  useEffect(() => {
    if (!isGuest) void load();
  }, [isGuest, load]);
  useEffect(() => heading.current?.focus(), []);
  useEffect(() => {
    if (confirming) cancelButton.current?.focus();
  }, [confirming]);
  // A request is applied once, when the facts are there to confirm against.
  useEffect(() => {
    if (!request || facts === null || applied.current === request) return;
    applied.current = request;
    onRequestApplied?.();
    setError('');
    setNotice('');
    if ('all' in request) {
      setConfirming(facts.length ? 'all' : null);
      return;
    }
    const sym = request.symbol.trim().toUpperCase();
    setCategory(null);
    setSymbol(sym);
    setConfirming(facts.some((f) => factMatches(f, null, sym)) ? 'matching' : null);
  }, [request, facts, onRequestApplied]);

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.stopPropagation();
    if (confirming) setConfirming(null);
    else onClose();
  };

  const remove = async (id: string) => {
    setError('');
    setBusy(true);
    try {
      await forgetFact(api, id);
      setFacts((list) => (list ?? []).filter((f) => f.id !== id));
    } catch {
      setError(t('assistant.memory.deleteFailed'));
    } finally {
      setBusy(false);
    }
  };

  const removeAll = async () => {
    setError('');
    setNotice('');
    setBusy(true);
    try {
      await forgetAll(api);
      setFacts([]);
      setConfirming(null);
    } catch {
      setError(t('assistant.memory.clearFailed'));
    } finally {
      setBusy(false);
    }
  };

  const sym = symbol.trim().toUpperCase();
  const filtering = category !== null || sym !== '';
  const shown = (facts ?? []).filter((f) => factMatches(f, category, sym));

  const removeMatching = async () => {
    setError('');
    setNotice('');
    setBusy(true);
    try {
      const result = await forgetMatching(api, category, sym);
      setConfirming(null);
      setNotice(partialDeleteText(result, (r) => t('assistant.memory.partialDelete', { ...r })) ?? '');
      await load();
    } catch {
      setError(t('assistant.memory.matchFailed'));
    } finally {
      setBusy(false);
    }
  };

  const count = facts?.length ?? 0;
  const countText = filtering
    ? t(count === 1 ? 'assistant.memory.filteredOne' : 'assistant.memory.filteredMany', { shown: shown.length, n: count })
    : t(count === 1 ? 'assistant.memory.factOne' : 'assistant.memory.factMany', { n: count });
  return (
    <section className="vc-memory" data-testid="memory-view" aria-labelledby="vc-memory-title" onKeyDown={onKeyDown}>
      <div className="vc-history-head">
        <h2 id="vc-memory-title" className="vc-memory-title" tabIndex={-1} ref={heading}>
          {t('assistant.memory.title')}
          {facts && <span className="vc-muted vc-small"> · {countText}</span>}
        </h2>
        <div className="vc-header-actions">
          {count > 0 && (
            <button type="button" className="vk-button" disabled={busy} onClick={() => setConfirming('all')}>
              {t('assistant.memory.forgetAll')}
            </button>
          )}
          <button type="button" className="vk-button" onClick={onClose}>
            {t('assistant.memory.back')}
          </button>
        </div>
      </div>
      {isGuest ? (
        <div className="vc-center vc-memory-guest">
          <p>{t('assistant.memory.guest')}</p>
          <button type="button" className="vk-button vk-button-primary" onClick={() => sendAppEvent('open-auth-modal')}>
            {t('assistant.memory.signIn')}
          </button>
        </div>
      ) : (
        <>
          <p className="vc-muted vc-small vc-memory-intro">{t('assistant.memory.intro')}</p>
          {confirming === 'all' && (
            <div className="vc-memory-confirm" role="alertdialog" aria-labelledby="vc-memory-confirm-title" aria-describedby="vc-memory-confirm-body">
              <strong id="vc-memory-confirm-title">{t('assistant.memory.confirmTitle')}</strong>
              <p id="vc-memory-confirm-body">{t('assistant.memory.confirmBody', { n: count })}</p>
              <div className="vc-modal-actions">
                <button type="button" className="vk-button" ref={cancelButton} disabled={busy} onClick={() => setConfirming(null)}>
                  {t('assistant.memory.cancel')}
                </button>
                <button type="button" className="vk-button vk-button-primary" disabled={busy} onClick={() => void removeAll()}>
                  {t('assistant.memory.forgetAll')}
                </button>
              </div>
            </div>
          )}
          {confirming === 'matching' && (
            <div className="vc-memory-confirm" role="alertdialog" aria-labelledby="vc-memory-confirm-title" aria-describedby="vc-memory-confirm-body">
              <strong id="vc-memory-confirm-title">{t('assistant.memory.matchConfirmTitle')}</strong>
              <div id="vc-memory-confirm-body">
                <p>{t('assistant.memory.matchConfirmBody', { n: shown.length })}</p>
                {category && <p>{t('assistant.memory.matchCategory', { chip: t(`assistant.memory.chips.${category}`) })}</p>}
                {sym && <p>{t('assistant.memory.matchSymbol', { symbol: sym })}</p>}
              </div>
              <div className="vc-modal-actions">
                <button type="button" className="vk-button" ref={cancelButton} disabled={busy} onClick={() => setConfirming(null)}>
                  {t('assistant.memory.cancel')}
                </button>
                <button type="button" className="vk-button vk-button-primary" disabled={busy || shown.length === 0} onClick={() => void removeMatching()}>
                  {t('assistant.memory.deleteN', { n: shown.length })}
                </button>
              </div>
            </div>
          )}
          {error && (
            <div className="vc-error" role="alert">
              {error}
            </div>
          )}
          {notice && (
            <div className="vc-error" role="status">
              {notice}
            </div>
          )}
          {count > 0 && (
            <div style={{ display: 'grid', gap: 4, padding: '4px 10px' }}>
              <div className="vc-chips" role="group" aria-label={t('assistant.memory.categoryFilter')}>
                {[null, ...MEMORY_CATEGORIES].map((c) => (
                  <button
                    key={c ?? 'all'}
                    type="button"
                    className={`vc-mode${category === c ? ' vc-mode-on' : ''}`}
                    aria-pressed={category === c}
                    onClick={() => setCategory(c)}
                  >
                    {t(`assistant.memory.chips.${c ?? 'all'}`)}
                  </button>
                ))}
              </div>
              <div className="vc-input-row" style={{ alignItems: 'center' }}>
                <input
                  className="vc-input"
                  value={symbol}
                  placeholder={t('assistant.memory.symbolFilter')}
                  aria-label={t('assistant.memory.symbolFilter')}
                  onChange={(e) => setSymbol(e.target.value)}
                />
                {symbol && (
                  <button type="button" className="vc-chip-x" aria-label={t('assistant.memory.clearFilter')} title={t('assistant.memory.clearFilter')} onClick={() => setSymbol('')}>
                    ✕
                  </button>
                )}
              </div>
              {filtering && shown.length > 0 && (
                <button type="button" className="vk-button" style={{ justifySelf: 'start' }} disabled={busy} onClick={() => setConfirming('matching')}>
                  {t(shown.length === 1 ? 'assistant.memory.deleteMatchingOne' : 'assistant.memory.deleteMatchingMany', { n: shown.length })}
                </button>
              )}
            </div>
          )}
          {loadError ? (
            <div className="vc-center" role="alert">
              <p className="vc-error">{t('assistant.memory.loadFailed')}</p>
              <button type="button" className="vk-button" onClick={() => void load()}>
                {t('assistant.memory.retry')}
              </button>
            </div>
          ) : facts === null ? (
            <div className="vc-center">
              <div className="vk-spinner" />
            </div>
          ) : count === 0 ? (
            <div className="vc-center vc-muted">
              <p>{t('assistant.memory.empty')}</p>
              <p className="vc-small">{t('assistant.memory.emptyHint')}</p>
            </div>
          ) : shown.length === 0 ? (
            <div className="vc-center vc-muted">
              <p>{t('assistant.memory.noMatch')}</p>
              <p className="vc-small">{t('assistant.memory.noMatchHint')}</p>
            </div>
          ) : (
            <ul className="vc-memory-list">
              {shown.map((f) => (
                <li key={f.id} className="vc-memory-fact" data-testid="memory-fact">
                  <div className="vc-memory-meta">
                    <span className="vc-memory-badge">{f.type.replace(/_/g, ' ')}</span>
                    <span className="vc-muted vc-small">{(f.recordedAt ?? '').slice(0, 10)}</span>
                  </div>
                  <div className="vc-memory-content">{f.content}</div>
                  {f.symbols?.length > 0 && <div className="vc-muted vc-small">{f.symbols.join(', ')}</div>}
                  <button
                    type="button"
                    className="vc-chip-x"
                    title={t('assistant.memory.forgetFact')}
                    aria-label={t('assistant.memory.forgetFact')}
                    disabled={busy}
                    onClick={() => void remove(f.id)}
                  >
                    <TrashIcon />
                  </button>
                </li>
              ))}
            </ul>
          )}
        </>
      )}
    </section>
  );
}
