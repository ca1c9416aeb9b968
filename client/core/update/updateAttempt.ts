// The forced-update screen's button: update in place inside the shell, else open a download page.
import type { StoreApi } from 'zustand/vanilla';
import build from '../../../config/build.json';
import { openExternal } from '../shell/opener';
import type { UpdateState } from './updateStore';

export type AttemptResult = 'failed' | 'url_opened' | 'update_started';

const raw = build as { downloadUrl?: string; makerDomain?: string };
/** The product's web address, shown in the manual-download note. */
export const PRODUCT_SITE: string = raw.makerDomain ?? '';
/** Where a manual download starts. */
export const DOWNLOAD_PAGE: string = raw.downloadUrl || (PRODUCT_SITE ? `https://${PRODUCT_SITE}/download` : '');

export interface AttemptDeps {
  store: StoreApi<UpdateState>;
  inShell: () => boolean;
  open: (url: string) => Promise<boolean>;
  downloadPage: string;
}

export async function runUpdateAttempt(ctaUrl: string | undefined, deps: AttemptDeps): Promise<AttemptResult> {
  if (deps.inShell()) {
    const before = deps.store.getState().status;
    if (before === 'downloading' || before === 'ready') return 'update_started';
    // A failing check counts as finding no update.
    await deps.store.getState().checkForUpdates();
    const s = deps.store.getState();
    if (s.status === 'available') {
      void s.downloadAndInstall();
      return 'update_started';
    }
    if (s.status === 'downloading' || s.status === 'ready') return 'update_started';
  }
  const url = ctaUrl && /^https?:\/\//i.test(ctaUrl) ? ctaUrl : deps.downloadPage;
  try {
    return url && (await deps.open(url)) ? 'url_opened' : 'failed';
  } catch {
    return 'failed';
  }
}

/** Settles once the started update went through (true) or ended without it (false). */
export function updateOutcome(store: StoreApi<UpdateState>): Promise<boolean> {
  return new Promise((resolve) => {
    const judge = (s: UpdateState): boolean => {
      if (s.status === 'ready') resolve(true);
      else if (s.status === 'idle' || s.status === 'available') resolve(false);
      else return false;
      return true;
    };
    if (judge(store.getState())) return;
    const off = store.subscribe((s) => {
      if (judge(s)) off();
    });
  });
}

export const defaultOpen = openExternal;
