// The footer: settings menu at the left, the time of the last data refresh at the right.
import { useStore } from 'zustand';
import { useLanguage, useTranslate } from '../../../core/i18n/useLanguage';
import { DashboardStore } from '../data/dashboardStore';
import { ageText, clockTime } from '../data/time';
import { SettingsMenu, type MenuWidget } from './SettingsMenu';

interface Props {
  widgets: readonly MenuWidget[];
  getVisibleIds: () => string[];
  locked: boolean;
  onToggleLock: () => void;
  onReset: () => void;
  onHide: (id: string) => void;
  onShow: (id: string) => void;
}

function RefreshTime() {
  const t = useTranslate();
  const lang = useLanguage();
  const loading = useStore(DashboardStore, (s) => s.loading);
  const updated = useStore(DashboardStore, (s) => s.lastUpdated);
  if (loading) return <span className="vk-dash-updated">{t('dashGrid.footer.refreshing')}</span>;
  if (updated === null) return null;
  return (
    <span className="vk-dash-updated" title={t('dashGrid.footer.updated', { time: ageText(updated, Date.now(), lang) })}>
      {t('dashGrid.footer.updated', { time: clockTime(updated) })}
    </span>
  );
}

export function DashboardFooter(props: Props) {
  return (
    <footer className="vk-dash-footer">
      <SettingsMenu {...props} />
      <RefreshTime />
    </footer>
  );
}
