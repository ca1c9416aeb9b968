// Place of the dashboard tab. The view's code (grid component, widgets) loads on first show.
import { Suspense, lazy } from 'react';
import { lazyLoader } from '../../core/boot/lazy';

const DashboardView = lazy(() => lazyLoader.load(() => import('../dashboard/DashboardView')));

export function DashboardHost() {
  return (
    <div className="vk-dashboard-host" data-view="dashboard">
      <Suspense
        fallback={
          <div className="vk-dash vk-dash-centred" role="status" aria-busy="true">
            <div className="vk-spinner" aria-hidden="true" />
          </div>
        }
      >
        <DashboardView />
      </Suspense>
    </div>
  );
}
