// The signed-in features load after the entry: the sign-in screens come up without their code,
// and the gate holds the screens that need them until it has arrived.
import { reportError } from '../reporting';
import { BootStore } from './bootStore';
import { lazyLoader } from './lazy';

let settled: Promise<void> = Promise.resolve();

/**
 * Starts loading the features; a missing chunk reloads once, like any lazy view. Called before
 * the root mounts (the importer may wait before it imports), so the root's actions wait for them.
 */
export function loadFeatures(importer: () => Promise<unknown>): void {
  BootStore.getState().setFeaturesReady(false);
  settled = lazyLoader.load(importer).then(
    () => undefined,
    (e: unknown) => {
      // What did load still runs: a partial main shell beats a screen that waits forever.
      console.error('[Veko:boot] the features failed to load', e);
      reportError(e, { tags: { feature: 'boot', step: 'features' } });
    },
  );
  void settled.then(() => BootStore.getState().setFeaturesReady(true));
}

/** Settles once the features have loaded or failed; at once when nothing is loading. */
export function whenFeaturesSettled(): Promise<void> {
  return settled;
}
