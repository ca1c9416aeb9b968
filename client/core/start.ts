// Interface start-up, in order, before and around mounting.
import { migrateLegacyKeys, type SessionKeyWriter } from './boot/migrate';
import { initErrorReporting } from './reporting';
import { openSessionStore } from './shell/store';

let migration: Promise<void> = Promise.resolve();

/** Session restore waits for this so migrated session keys are in place first. */
export function legacyMigrationDone(): Promise<void> {
  return migration;
}

/** Session keys go to the shell's store file; without one they stay where they are. */
const storeFileWriter: SessionKeyWriter = {
  async write(key, value) {
    const opened = await openSessionStore();
    if (opened.kind !== 'loaded') throw new Error('No store file');
    await opened.store.set(key, value);
  },
};

let sessionWriter: SessionKeyWriter = storeFileWriter;

/** The persistence layer hands in its own writer (with its fallbacks) once it exists. */
export function setLegacySessionWriter(w: SessionKeyWriter): void {
  sessionWriter = w;
}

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
