// The rail's placeholder while its code loads: its empty-state text, so the column is never blank.
import { useTranslate } from '../../core/i18n/useLanguage';

export function ActivityEmptyText() {
  const t = useTranslate();
  return (
    <section className="va-rail va-rail-loading" aria-label={t('activity.title')} data-testid="activity-rail-placeholder">
      <div className="va-empty">
        <p className="va-empty-title">{t('activity.emptyTitle')}</p>
        <p>{t('activity.emptyBody')}</p>
      </div>
    </section>
  );
}
