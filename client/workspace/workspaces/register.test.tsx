import { describe, expect, it, vi } from 'vitest';
import { BootStore } from '../../core/boot/bootStore';
import { installDailySwitch } from './register';

describe('daily switch wiring', () => {
  it('runs once, only for a signed-in user whose first-run answer is "no"', () => {
    BootStore.setState({ isInitialized: true, isAuthenticated: false, isGuest: false, firstRun: 'pending' });
    const run = vi.fn();
    const off = installDailySwitch(run);
    BootStore.setState({ isAuthenticated: true, isGuest: true });
    BootStore.setState({ isGuest: false });
    BootStore.setState({ firstRun: 'yes' });
    expect(run).not.toHaveBeenCalled();
    BootStore.setState({ firstRun: 'no' });
    BootStore.setState({ isAuthenticated: false });
    BootStore.setState({ isAuthenticated: true });
    expect(run).toHaveBeenCalledTimes(1);
    off();
  });
});
