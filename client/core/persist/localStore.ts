// Wrapped access to local and session storage: reads and writes never throw, and a full
// storage is reported once per run instead of being dropped silently.
import { showToast } from '../events/appEvents';

type Area = 'local' | 'session';

function area(which: Area): Storage | null {
  try {
    if (typeof window === 'undefined') return null;
    return which === 'local' ? window.localStorage : window.sessionStorage;
  } catch {
    return null;
  }
}

export function isQuotaError(e: unknown): boolean {
  if (!e || typeof e !== 'object') return false;
  const { name, code } = e as { name?: unknown; code?: unknown };
  return name === 'QuotaExceededError' || name === 'NS_ERROR_DOM_QUOTA_REACHED' || code === 22 || code === 1014;
}

let quotaReported = false;

// The notice's wording comes from i18n, which sits above this module (it keeps the language
// choice here); until it hands its translation over, the notice is in English.
let quotaText = (): string => 'Local storage is full: recent changes cannot be kept on this device.';

export function setQuotaNoticeText(text: () => string): void {
  quotaText = text;
}

/** Tells the user, once per run, that local changes cannot be kept. */
export function reportStorageFull(): void {
  if (quotaReported) return;
  quotaReported = true;
  showToast('error', quotaText());
}

function reportWriteFailure(key: string, e: unknown): void {
  if (!isQuotaError(e)) return;
  console.warn('[Storage] local storage is full; could not keep', key);
  reportStorageFull();
}

/** Test hook: lets the once-per-run notice fire again. */
export function resetQuotaNotice(): void {
  quotaReported = false;
}

export function storageGet(key: string, which: Area = 'local'): string | null {
  try {
    return area(which)?.getItem(key) ?? null;
  } catch {
    return null;
  }
}

/** Returns whether the value was kept. */
export function storageSet(key: string, value: string, which: Area = 'local'): boolean {
  const s = area(which);
  if (!s) return false;
  try {
    s.setItem(key, value);
    return true;
  } catch (e) {
    reportWriteFailure(key, e);
    return false;
  }
}

export function storageRemove(key: string, which: Area = 'local'): void {
  try {
    area(which)?.removeItem(key);
  } catch {
    // nothing to keep
  }
}

export function storageGetJson<T>(key: string, fallback: T, which: Area = 'local'): T {
  const raw = storageGet(key, which);
  if (raw === null) return fallback;
  try {
    return JSON.parse(raw) as T;
  } catch {
    return fallback;
  }
}

export function storageSetJson(key: string, value: unknown, which: Area = 'local'): boolean {
  let text: string;
  try {
    text = JSON.stringify(value);
  } catch {
    return false;
  }
  return storageSet(key, text, which);
}
