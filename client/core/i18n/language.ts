// The interface language: the user's override, else the browser's language.
import { LOCALE_OVERRIDE_KEY } from '../persist/keys';
import { storageGet, storageRemove, storageSet } from '../persist/localStore';
import type { Language } from './types';

export type LanguageOverride = 'auto' | Language;

// Holds the choice for this run when storage refuses to keep it.
let unsaved: LanguageOverride | null = null;
const listeners = new Set<() => void>();

function browserLanguage(): string {
  try {
    return typeof navigator !== 'undefined' ? (navigator.language ?? '') : '';
  } catch {
    return '';
  }
}

export function languageOverride(): LanguageOverride {
  if (unsaved) return unsaved;
  const v = storageGet(LOCALE_OVERRIDE_KEY);
  return v === 'en' || v === 'es' ? v : 'auto';
}

export function effectiveLanguage(): Language {
  const override = languageOverride();
  if (override !== 'auto') return override;
  return browserLanguage().toLowerCase().startsWith('es') ? 'es' : 'en';
}

/** Stores the choice and redraws every bilingual text at once. */
export function setLanguageOverride(value: LanguageOverride): void {
  unsaved = null;
  if (value === 'auto') storageRemove(LOCALE_OVERRIDE_KEY);
  else if (!storageSet(LOCALE_OVERRIDE_KEY, value)) unsaved = value;
  notifyLanguageChange();
}

export function notifyLanguageChange(): void {
  if (typeof document !== 'undefined') document.documentElement.lang = effectiveLanguage();
  // Subscribers hear it through the platform's own language event, as do views that follow it.
  if (typeof window !== 'undefined') window.dispatchEvent(new Event('languagechange'));
  else for (const l of [...listeners]) l();
}

export function onLanguageChange(listener: () => void): () => void {
  listeners.add(listener);
  const onWindow = (e: Event) => {
    if (e.type === 'languagechange' || (e as StorageEvent).key === LOCALE_OVERRIDE_KEY || (e as StorageEvent).key === null) {
      listener();
    }
  };
  // Another window changing the override, or the system language changing.
  const hasWindow = typeof window !== 'undefined';
  if (hasWindow) {
    window.addEventListener('storage', onWindow);
    window.addEventListener('languagechange', onWindow);
  }
  return () => {
    listeners.delete(listener);
    if (hasWindow) {
      window.removeEventListener('storage', onWindow);
      window.removeEventListener('languagechange', onWindow);
    }
  };
}

/** Forgets a choice held only in memory; the language is otherwise read fresh each time. */
export function resetLanguageCache(): void {
  unsaved = null;
}
