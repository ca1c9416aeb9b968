// What the analyst remembers about the user: the list of facts, forgetting one or all of them.
import { useCallback, useEffect, useRef, useState } from 'react';
import { useStore } from 'zustand';
import { api as defaultApi } from '../../core/api';
import { AuthStore } from '../../core/auth/authStore';
import { sendAppEvent } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import type { ChatApi } from '../chatStore';
import { forgetAll, forgetFact, listFacts } from '../memory';
import type { MemoryFact } from '../types';
import { TrashIcon } from './icons';

type Api = Pick<ChatApi, 'get' | 'post' | 'delete'>;

export function MemoryView({ api = defaultApi as unknown as Api, onClose }: { api?: Api; onClose: () => void }) {
  const t = useTranslate();
  const isGuest = useStore(AuthStore, (s) => s.isGuest);
  const [facts, setFacts] = useState<MemoryFact[] | null>(null);
  const [loadError, setLoadError] = useState(false);
  const [error, setError] = useState('');
  const [busy, setBusy] = useState(false);
  const [confirming, setConfirming] = useState(false);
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

  const onKeyDown = (e: React.KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.stopPropagation();
    if (confirming) setConfirming(false);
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
    setBusy(true);
    try {
      await forgetAll(api);
      setFacts([]);
      setConfirming(false);
    } catch {
      setError(t('assistant.memory.clearFailed'));
    } finally {
      setBusy(false);
    }
  };

  const count = facts?.length ?? 0;
  return (
    <section className="vc-memory" data-testid="memory-view" aria-labelledby="vc-memory-title" onKeyDown={onKeyDown}>
      <div className="vc-history-head">
        <h2 id="vc-memory-title" className="vc-memory-title" tabIndex={-1} ref={heading}>
          {t('assistant.memory.title')}
          {facts && <span className="vc-muted vc-small"> · {t(count === 1 ? 'assistant.memory.factOne' : 'assistant.memory.factMany', { n: count })}</span>}
        </h2>
        <div className="vc-header-actions">
          {count > 0 && (
            <button type="button" className="vk-button" disabled={busy} onClick={() => setConfirming(true)}>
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
          {confirming && (
            <div className="vc-memory-confirm" role="alertdialog" aria-labelledby="vc-memory-confirm-title" aria-describedby="vc-memory-confirm-body">
              <strong id="vc-memory-confirm-title">{t('assistant.memory.confirmTitle')}</strong>
              <p id="vc-memory-confirm-body">{t('assistant.memory.confirmBody', { n: count })}</p>
              <div className="vc-modal-actions">
                <button type="button" className="vk-button" ref={cancelButton} disabled={busy} onClick={() => setConfirming(false)}>
                  {t('assistant.memory.cancel')}
                </button>
                <button type="button" className="vk-button vk-button-primary" disabled={busy} onClick={() => void removeAll()}>
                  {t('assistant.memory.forgetAll')}
                </button>
              </div>
            </div>
          )}
          {error && (
            <div className="vc-error" role="alert">
              {error}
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
          ) : (
            <ul className="vc-memory-list">
              {facts.map((f) => (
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
