import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { installRejectionLogger, runEarlyStartup } from './core/start';
import './core/analytics/register';
import './core/deeplink/register';
import { installSessionWiring } from './core/boot/session';
import { AppRoot } from './core/ui/AppRoot';
import { ConnectionBanner } from './core/ui/ConnectionBanner';
import { ErrorBoundary } from './core/ui/ErrorBoundary';
import './core/ui/styles.css';
import './workspace/register';
import './account/register';
import './assistant/register';
import './watchlists/register';
import './research/explorer/register';
import './research/notes/register';
import './workspace/workspaces/register';
import './account/onboarding/register';
import './core/update/register';

performance.mark?.('veko:entry');

// 1-2: error reporting, then the legacy-key migration.
runEarlyStartup();
installSessionWiring();

// 3: mount. The reload-once marker is kept here and cleared by the lazy loader once a view loads.
createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary scope="root">
      <ConnectionBanner />
      <AppRoot />
    </ErrorBoundary>
  </StrictMode>,
);

performance.mark?.('veko:mounted');

// 5
installRejectionLogger();
