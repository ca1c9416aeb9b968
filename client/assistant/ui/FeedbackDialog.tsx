// The dialog that sends a thumbs rating with an optional issue and comment.
import { useEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { showToast } from '../../core/events/appEvents';
import { useTranslate } from '../../core/i18n/useLanguage';
import { COMMENT_LIMIT, FEEDBACK_CATEGORIES, type FeedbackCategory, type Rating } from '../feedbackStore';
import { feedbackStore } from '../instance';

export function FeedbackDialog({
  conversationId,
  messageId,
  rating,
  onClose,
}: {
  conversationId: string;
  messageId: string;
  rating: Rating;
  onClose: () => void;
}) {
  const t = useTranslate();
  const [category, setCategory] = useState<FeedbackCategory | ''>('');
  const [comment, setComment] = useState('');
  const [submitting, setSubmitting] = useState(false);
  const [error, setError] = useState('');
  const box = useRef<HTMLTextAreaElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const busy = useRef(false);
  const negative = rating === 'negative';

  useEffect(() => {
    // Focus goes back to what opened the dialog (the thumb) when it closes.
    const opener = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const focus = setTimeout(() => box.current?.focus(), 50);
    return () => {
      clearTimeout(focus);
      if (opener?.isConnected) opener.focus();
    };
  }, []);

  // Tab and Shift+Tab cycle through the dialog's own controls while it is open.
  const keepFocusInside = (e: KeyboardEvent) => {
    const items = [...(panel.current?.querySelectorAll<HTMLElement>('select, textarea, button') ?? [])].filter(
      (el) => !(el as HTMLButtonElement).disabled,
    );
    if (!items.length) return;
    const first = items[0];
    const last = items[items.length - 1];
    const at = document.activeElement;
    const inside = !!at && !!panel.current?.contains(at);
    if (e.shiftKey && (at === first || !inside)) {
      e.preventDefault();
      last.focus();
    } else if (!e.shiftKey && (at === last || !inside)) {
      e.preventDefault();
      first.focus();
    }
  };

  const close = () => {
    if (!busy.current) onClose();
  };

  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (e.key === 'Tab') {
        keepFocusInside(e);
        return;
      }
      if (e.key !== 'Escape') return;
      e.stopPropagation();
      close();
    };
    window.addEventListener('keydown', onKey, true);
    return () => window.removeEventListener('keydown', onKey, true);
  });

  const submit = async () => {
    if (busy.current || (negative && !category)) return;
    busy.current = true;
    setSubmitting(true);
    setError('');
    try {
      await feedbackStore.getState().submitFeedback(conversationId, messageId, rating, category || undefined, comment.trim() || undefined);
      busy.current = false;
      showToast('success', t('assistant.feedback.thanks'));
      onClose();
    } catch {
      busy.current = false;
      setSubmitting(false);
      setError(t('assistant.feedback.failed'));
    }
  };

  // Drawn on the document body: inside the message it would be clipped by the message box
  // and read out by the message list's live region.
  return createPortal(
    <div className="vc-modal-backdrop" data-testid="feedback-backdrop" onMouseDown={(e) => e.target === e.currentTarget && close()}>
      <div className="vc-modal" ref={panel} role="dialog" aria-modal="true" aria-labelledby="vc-feedback-title">
        <h2 id="vc-feedback-title">{t('assistant.feedback.title')}</h2>
        <p className="vc-muted">{negative ? t('assistant.feedback.promptNegative') : t('assistant.feedback.promptPositive')}</p>
        {negative && (
          <label className="vc-field">
            {t('assistant.feedback.issue')}
            <select value={category} onChange={(e) => setCategory(e.target.value as FeedbackCategory)} required>
              <option value="">{t('assistant.feedback.selectIssue')}</option>
              {FEEDBACK_CATEGORIES.map((c) => (
                <option key={c} value={c}>
                  {t(`assistant.category.${c}`)}
                </option>
              ))}
            </select>
          </label>
        )}
        <textarea
          ref={box}
          className="vc-textarea"
          maxLength={COMMENT_LIMIT}
          value={comment}
          placeholder={negative ? t('assistant.feedback.placeholderNegative') : t('assistant.feedback.placeholderPositive')}
          onChange={(e) => setComment(e.target.value.slice(0, COMMENT_LIMIT))}
        />
        <div className="vc-muted vc-small">{t('assistant.feedback.charactersLeft', { n: COMMENT_LIMIT - comment.length })}</div>
        {error && <div className="vc-error">{error}</div>}
        <div className="vc-modal-actions">
          <button type="button" className="vk-button" onClick={close} disabled={submitting}>
            {t('assistant.feedback.cancel')}
          </button>
          <button type="button" className="vk-button vk-button-primary" onClick={submit} disabled={submitting || (negative && !category)}>
            {submitting ? t('assistant.feedback.submitting') : t('assistant.feedback.submit')}
          </button>
        </div>
      </div>
    </div>,
    document.body,
  );
}
