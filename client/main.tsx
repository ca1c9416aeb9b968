import './core/boot/early';
import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installRejectionLogger } from './core/start';
import './core/analytics/register';
import './core/deeplink/register';
import { settleFirstScreen } from './core/boot/session';
import { AppRoot } from './core/ui/AppRoot';
import { ConnectionBanner } from './core/ui/ConnectionBanner';
import { ErrorBoundary } from './core/ui/ErrorBoundary';
import './core/ui/styles.css';
import './account/register';
import './core/update/register';
import './features';

// 3: mount, once the stored session is known when that is quick: a new user then sees the
// welcome screen as the first frame. The reload-once marker is cleared by the lazy loader once a
// view loads.
void settleFirstScreen().then(() => {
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
