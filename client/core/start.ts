// Interface start-up, in order, before and around mounting.
import { migrateLegacyKeys, type SessionKeyWriter } from './boot/migrate';
import { initErrorReporting } from './reporting';
import { persistStore } from './persist/persistStore';

let migration: Promise<void> = Promise.resolve();

/** Session restore waits for this so migrated session keys are in place first. */
export function legacyMigrationDone(): Promise<void> {
  return migration;
}

/** Session keys move through the persistent store (protected file), never into local storage. */
const sessionWriter: SessionKeyWriter = {
  async write(key, value) {
    await persistStore().write(key, value);
  },
};

export function runEarlyStartup(): void {
  initErrorReporting();
  try {
    migration = migrateLegacyKeys(localStorage, sessionWriter).catch((e: unknown) => {
      console.warn('[Veko:boot] legacy key migration failed', e);
    });
  } catch (e) {
    console.warn('[Veko:boot] local storage unavailable', e);
  }
}

export function installRejectionLogger(target: Pick<Window, 'addEventListener'> = window): void {
  target.addEventListener('unhandledrejection', (e: PromiseRejectionEvent) => {
    console.error('[unhandledrejection]', e.reason);
  });
}
