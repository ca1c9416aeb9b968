// The update store: asks the shell for a newer signed release, downloads and installs it with
// progress, then restarts into the installed program. Outside the shell updates are not ours.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { showToast } from '../events/appEvents';
import { translate } from '../i18n/translate';
import { reportError } from '../reporting';
import { createChannel, hasBridge, invoke, type VekoChannel } from '../shell/bridge';

export type UpdateStatus = 'idle' | 'checking' | 'available' | 'downloading' | 'ready';

export interface UpdateState {
  status: UpdateStatus;
  availableVersion: string | null;
  releaseNotes: string | null;
  downloadProgress: number;
  error: string | null;
  /** Handle of the found release in the shell. */
  rid: number | null;
  checkForUpdates(): Promise<void>;
  downloadAndInstall(): Promise<void>;
  dismiss(): void;
}

export interface CheckResult {
  rid: number;
  currentVersion: string;
  version: string;
  date: string | null;
  body: string | null;
  rawJson: unknown;
}

export type ProgressEvent =
  | { event: 'Started'; data: { contentLength?: number } }
  | { event: 'Progress'; data: { chunkLength: number } }
  | { event: 'Finished'; data?: unknown };

export interface UpdateDeps {
  inShell(): boolean;
  check(): Promise<CheckResult | null>;
  downloadAndInstall(rid: number, onEvent: (e: ProgressEvent) => void): Promise<void>;
  restart(): Promise<void>;
  /** Releases the shell's handle; a download still running stops. */
  release(rid: number): void;
  report(error: unknown, op: 'check' | 'download_and_install'): void;
  toast(message: string): void;
  log(line: string, message: string): void;
}

const NETWORK_ERROR =
  /error sending request for url|network error|timed? ?out|timeout|connection\s*(refused|reset|closed)|dns|failed to fetch|ENOTFOUND|ECONNREFUSED/i;

export function isNetworkError(message: string): boolean {
  return NETWORK_ERROR.test(message);
}

export function messageOf(e: unknown): string {
  if (e instanceof Error) return e.message;
  if (typeof e === 'string') return e;
  try {
    return JSON.stringify(e);
  } catch {
    return String(e);
  }
}

function channelFor(onEvent: (e: ProgressEvent) => void): VekoChannel<ProgressEvent> {
  const channel = createChannel<ProgressEvent>(onEvent);
  if (!channel) throw new Error('Desktop shell bridge is not available');
  return channel;
}

export const shellUpdateDeps: UpdateDeps = {
  inShell: hasBridge,
  check: () => invoke<CheckResult | null>('plugin:updater|check'),
  downloadAndInstall: async (rid, onEvent) => {
    await invoke('plugin:updater|download_and_install', { onEvent: channelFor(onEvent), rid });
  },
  restart: async () => {
    await invoke('plugin:process|restart');
  },
  release: (rid) => {
    invoke('plugin:resources|close', { rid }).catch(() => undefined);
  },
  report: (error, op) => reportError(error, { tags: { feature: 'updater', op } }),
  toast: (message) => showToast('error', message),
  log: (line, message) => console.error(line, message),
};

export function createUpdateStore(deps: UpdateDeps = shellUpdateDeps): StoreApi<UpdateState> {
  // Bumped by dismiss: an answer that arrives after it belongs to an attempt nobody wants.
  let generation = 0;

  return createStore<UpdateState>()((set, get) => ({
    status: 'idle',
    availableVersion: null,
    releaseNotes: null,
    downloadProgress: 0,
    error: null,
    rid: null,

    async checkForUpdates() {
      if (!deps.inShell()) {
        set({ status: 'idle', error: null });
        return;
      }
      const { status } = get();
      if (status === 'checking' || status === 'downloading') return;
      const mine = ++generation;
      set({ status: 'checking', error: null, availableVersion: null, rid: null });
      try {
        const found = await deps.check();
        if (mine !== generation) return;
        if (found) {
          set({ status: 'available', availableVersion: found.version, releaseNotes: found.body ?? null, rid: found.rid });
        } else {
          set({ status: 'idle' });
        }
      } catch (e) {
        const message = messageOf(e);
        deps.log('[Updater] check failed:', message);
        if (!isNetworkError(message)) deps.report(e, 'check');
        if (mine !== generation) return;
        set({ status: 'idle', error: message });
      }
    },

    async downloadAndInstall() {
      const { status } = get();
      if (status === 'downloading' || status === 'ready') return;
      const mine = ++generation;
      set({ status: 'downloading', downloadProgress: 0, error: null });
      try {
        let rid = get().rid;
        if (rid === null) {
          const found = await deps.check();
          if (mine !== generation) return;
          if (!found) {
            set({ status: 'idle' });
            return;
          }
          rid = found.rid;
          set({ availableVersion: found.version, releaseNotes: found.body ?? null, rid });
        }
        let total = 0;
        let received = 0;
        await deps.downloadAndInstall(rid, (e) => {
          if (mine !== generation) return;
          if (e.event === 'Started') {
            total = e.data?.contentLength ?? 0;
          } else if (e.event === 'Progress') {
            received += e.data.chunkLength;
            if (total > 0) set({ downloadProgress: Math.min(100, Math.round((received / total) * 100)) });
          } else if (e.event === 'Finished') {
            set({ status: 'ready', downloadProgress: 100 });
          }
        });
        if (mine !== generation) return;
        await deps.restart();
      } catch (e) {
        const message = messageOf(e);
        deps.log('[Updater] install failed:', message);
        deps.report(e, 'download_and_install');
        if (mine !== generation) return;
        set({ status: 'idle', error: message });
        deps.toast(translate('update.failed', { message }));
      }
    },

    dismiss() {
      generation++;
      const { rid } = get();
      if (rid !== null) deps.release(rid);
      set({ status: 'idle', availableVersion: null, releaseNotes: null, error: null, rid: null, downloadProgress: 0 });
    },
  }));
}

export const UpdateStore = createUpdateStore();
