// One widget's frame: header (drag handle) with title, "NEW" badge, remove and grip; the body
// inside its crash frame. Memoised: a price tick redraws only bodies that read changed data.
import { memo, useCallback } from 'react';
import { useStore } from 'zustand';
import { GripVertical, X } from 'lucide-react';
import { useTranslate } from '../../../core/i18n/useLanguage';
import { CrashFrame } from './CrashFrame';
import { ShippedSeenStore, isNewDue } from './newBadge';
import { countWidgetRender } from './renderCount';
import { WidgetBody } from './WidgetBody';

export interface WidgetFrameProps {
  id: string;
  title: string;
  shippedIn?: string;
  transparent?: boolean;
  locked: boolean;
  /** Opens the removal confirmation for this widget. */
  onRequestRemove: (id: string, title: string) => void;
}

/** Elements inside the header that must not start a drag. */
export const NO_DRAG_CLASS = 'vk-widget-nodrag';

export const WidgetFrame = memo(function WidgetFrame({ id, title, shippedIn, transparent, locked, onRequestRemove }: WidgetFrameProps) {
  countWidgetRender(id);
  const t = useTranslate();
  const isNew = useStore(ShippedSeenStore, (s) => isNewDue(shippedIn, s.seenAt, Date.now()));
  const acknowledge = useCallback(() => {
    if (shippedIn) ShippedSeenStore.getState().acknowledge(shippedIn);
  }, [shippedIn]);
  const titleId = `vk-widget-title-${id}`;

  const badge = isNew ? (
    <button type="button" className={`vk-widget-new ${NO_DRAG_CLASS}`} title={t('dashGrid.frame.markSeen')} onClick={acknowledge}>
      {t('dashGrid.frame.newBadge')}
    </button>
  ) : null;

  return (
    <section className={transparent ? 'vk-widget vk-widget-transparent' : 'vk-widget'} aria-labelledby={transparent ? undefined : titleId} aria-label={transparent ? title : undefined}>
      {transparent ? (
        <div className="vk-widget-strip" aria-hidden="true" />
      ) : (
        <header className="vk-widget-header">
          <h2 className="vk-widget-title" id={titleId} title={title}>
            {title}
          </h2>
          {badge}
          {!locked && (
            <>
              <button
                type="button"
                className={`vk-widget-remove ${NO_DRAG_CLASS}`}
                title={t('dashGrid.frame.remove')}
                aria-label={t('dashGrid.frame.removeLabel', { title })}
                onClick={() => onRequestRemove(id, title)}
              >
                <X size={14} aria-hidden="true" />
              </button>
              <span className="vk-widget-grip" title={t('dashGrid.frame.grip')} aria-hidden="true">
                <GripVertical size={14} />
              </span>
            </>
          )}
        </header>
      )}
      {/* Any press in the body of a widget showing the badge acknowledges its date. */}
      <div className="vk-widget-body" onPointerDown={isNew ? acknowledge : undefined}>
        <CrashFrame name={title}>
          <WidgetBody id={id} />
        </CrashFrame>
      </div>
    </section>
  );
});
