// Puts the AI activity rail into the right-hand column, feeds it the live tool steps and loads
// its recorded pages after sign-in. The rail and the drawer load on first use.
import { createElement, lazy, Suspense, type ComponentType } from 'react';
import { useStore } from 'zustand';
import { registerSessionReset } from '../../core/auth/authStore';
import { BootStore } from '../../core/boot/bootStore';
import { lazyLoader } from '../../core/boot/lazy';
import { onAppEvent } from '../../core/events/appEvents';
import { registerTexts } from '../../core/i18n';
import { registerOverlay, registerStartupAction } from '../../core/ui/registry';
import { setColumnContent } from '../../workspace';
import { setActivitySink } from '../instance';
import { ActivityEmptyText } from './EmptyText';
import { liveItemFromStep } from './feed';
import { ActivityDrawerStore, ActivityStore } from './instance';
import { activityTexts } from './texts';

registerTexts('activity', activityTexts);

setActivitySink((step) => ActivityStore.getState().pushLive(liveItemFromStep(step, Date.now())));

const Rail = lazy(() => lazyLoader.load(() => import('./ActivityRail')));
const Drawer = lazy(() => lazyLoader.load(() => import('./ActivityDrawer')));

// Until its code is there the column already says what it is for.
const RailHost: ComponentType = () => createElement(Suspense, { fallback: createElement(ActivityEmptyText) }, createElement(Rail));

const DrawerHost: ComponentType = () => {
  const open = useStore(ActivityDrawerStore, (s) => s.open);
  return open ? createElement(Suspense, { fallback: null }, createElement(Drawer)) : null;
};

/** Loads the feed each time a user becomes signed in; a session that ends empties it. */
export function installActivityFeed(): () => void {
  const hydrate = (signedIn: boolean) => {
    if (signedIn) void ActivityStore.getState().hydrate();
  };
  hydrate(BootStore.getState().isAuthenticated);
  const offBoot = BootStore.subscribe((s, prev) => {
    if (s.isAuthenticated !== prev.isAuthenticated) hydrate(s.isAuthenticated);
  });
  const reset = () => {
    ActivityStore.getState().reset();
    ActivityDrawerStore.getState().close();
  };
  const offLogout = onAppEvent('veko:auth-logout', reset);
  const offReset = registerSessionReset(reset);
  const offOpen = onAppEvent('veko:open-activity-detail', (payload) => ActivityDrawerStore.getState().show(payload));
  return () => {
    offBoot();
    offLogout();
    offReset();
    offOpen();
  };
}

setColumnContent('activityRail', RailHost);
registerOverlay('activity-drawer', DrawerHost, 55);
registerStartupAction(6, installActivityFeed);
