import './core/boot/early';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installRejectionLogger } from './core/start';
import './core/analytics/register';
import './core/deeplink/register';
import { BootStore } from './core/boot/bootStore';
import { loadFeatures } from './core/boot/features';
import { settleFirstScreen } from './core/boot/session';
import { AppRoot } from './core/ui/AppRoot';
import { ConnectionBanner } from './core/ui/ConnectionBanner';
import { ErrorBoundary } from './core/ui/ErrorBoundary';
import './core/ui/styles.css';
import './account/register';
import './core/update/register';

// 3: mount, once the stored session is known when that is quick: a new user then sees the
// welcome screen as the first frame. The reload-once marker is cleared by the lazy loader once a
// view loads.
void settleFirstScreen().then(() => {
  // A sign-in screen needs none of the features: they load once it is drawn, so their evaluation
  // does not hold it up (a hidden window draws nothing, hence the timer). A session being restored
  // needs them at once. Either way the root knows before it mounts that they are coming.
  const drawn = new Promise<void>((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 500);
  });
  const start = BootStore.getState().isInitialized ? drawn : Promise.resolve();
  loadFeatures(() => start.then(() => import('./features')));
  createRoot(document.getElementById('root')!).render(
    <StrictMode>
      <ErrorBoundary scope="root">
        <ConnectionBanner />
        <AppRoot />
      </ErrorBoundary>
    </StrictMode>,
  );
  performance.mark?.('veko:mounted');
});

// 5
installRejectionLogger();
