// @vitest-environment jsdom
import { describe, expect, it, vi } from 'vitest';
import { BootStore } from '../../core/boot/bootStore';
import { sendAppEvent } from '../../core/events/appEvents';
import { liveItemFromStep } from './feed';
import { ActivityDrawerStore, ActivityStore } from './instance';
import { installActivityFeed } from './register';

describe('activity feed wiring', () => {
  it('loads after each sign-in, empties on logout, and opens the drawer on its event', () => {
    const hydrate = vi.fn(async () => {});
    ActivityStore.setState({ hydrate });
    BootStore.setState({ isAuthenticated: false });
    const stop = installActivityFeed();
    expect(hydrate).not.toHaveBeenCalled();

    BootStore.setState({ isAuthenticated: true });
    expect(hydrate).toHaveBeenCalledTimes(1);
    const item = liveItemFromStep({ tool: 'get_news', toolCallId: 'c1', status: 'running' }, Date.now());
    ActivityStore.getState().pushLive(item);
    sendAppEvent('veko:open-activity-detail', { activity: item });
    expect(ActivityDrawerStore.getState()).toMatchObject({ open: true, item: { id: 'live:c1' } });

    sendAppEvent('veko:auth-logout');
    BootStore.setState({ isAuthenticated: false });
    expect(ActivityStore.getState().items).toEqual([]);
    expect(ActivityDrawerStore.getState().open).toBe(false);

    // The next account's sign-in loads its own feed.
    BootStore.setState({ isAuthenticated: true });
    expect(hydrate).toHaveBeenCalledTimes(2);
    stop();
  });
});
