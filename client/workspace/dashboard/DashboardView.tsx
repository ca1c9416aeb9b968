// The dashboard tab: market status bar and ticker tape over the widget grid and its footer.
// Loaded lazily (the grid component and the widgets stay out of the entry module).
import { useEffect } from 'react';
import { useStore } from 'zustand';
import { registerTexts } from '../../core/i18n';
import { useTranslate } from '../../core/i18n/useLanguage';
import { DashboardStore, subscribeDashboardPolling } from './data/dashboardStore';
import { DashboardGrid } from './grid/DashboardGrid';
import { dashboardGridTexts } from './grid/texts';
import { MarketStatusBar } from './top/MarketStatusBar';
import { TickerTape } from './top/TickerTape';
import './grid/dashboard.css';

registerTexts('dashboardGrid', dashboardGridTexts);

type Phase = 'loading' | 'error' | 'data' | 'empty';

export function DashboardView() {
  const t = useTranslate();
  // Only the phase is read here, so a price tick does not redraw the view.
  const phase = useStore(DashboardStore, (s): Phase => (s.data ? 'data' : s.loading ? 'loading' : s.error ? 'error' : 'empty'));
  const error = useStore(DashboardStore, (s) => (s.data ? null : s.error));

  useEffect(() => subscribeDashboardPolling(), []);

  if (phase === 'loading') {
    return (
      <div className="vk-dash vk-dash-centred" role="status" aria-label={t('dashGrid.loading')}>
        <div className="vk-spinner" aria-hidden="true" />
      </div>
    );
  }
  if (phase === 'error') {
    return (
      <div className="vk-dash vk-dash-centred">
        <p className="vk-dash-error" role="alert">
          {error}
        </p>
      </div>
    );
  }
  if (phase === 'empty') return <div className="vk-dash" />;
  return (
    <div className="vk-dash" role="region" aria-label={t('dashGrid.region')}>
      <MarketStatusBar />
      <TickerTape />
      <DashboardGrid />
    </div>
  );
}

export default DashboardView;
