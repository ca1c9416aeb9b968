import { debugEnabled } from '../log';
import type { SessionFlags } from './bootStore';

/** Writes the boot line when the label changes; returns the label now in force. */
export function logBootState(previous: string | null, label: string, apiUrl: string, flags: SessionFlags): string {
  if (label === previous) return label;
  // Start-up milestones for the cold-start benchmarks (the page's own clock).
  performance.mark?.(`veko:screen:${label}`);
  console.info(`[Veko:boot] ${label} (api=${apiUrl})`);
  if (debugEnabled()) {
    console.info('[Veko:boot]', 'shell detail', {
      apiUrl,
      isInitialized: flags.isInitialized,
      isAuthenticated: flags.isAuthenticated,
      isGuest: flags.isGuest,
    });
  }
  return label;
}
