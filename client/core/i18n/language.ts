// The interface language: the user's override, else the browser's language.
import { LOCALE_OVERRIDE_KEY } from '../persist/keys';
import { storageGet, storageRemove, storageSet } from '../persist/localStore';
import type { Language } from './types';

function browserLanguage(): string {
  try {
    return typeof navigator !== 'undefined' ? (navigator.language ?? '') : '';
  } catch {
    return '';
  }
}

function compute(): Language {
  const override = storageGet(LOCALE_OVERRIDE_KEY);
  if (override === 'en' || override === 'es') return override;
  return browserLanguage().toLowerCase().startsWith('es') ? 'es' : 'en';
}

let current: Language | null = null;
const listeners = new Set<() => void>();

export function effectiveLanguage(): Language {
  if (current === null) current = compute();
  return current;
}

export type LanguageOverride = 'auto' | Language;

export function languageOverride(): LanguageOverride {
  const v = storageGet(LOCALE_OVERRIDE_KEY);
  return v === 'en' || v === 'es' ? v : 'auto';
}

export function setLanguageOverride(value: LanguageOverride): void {
  if (value === 'auto') storageRemove(LOCALE_OVERRIDE_KEY);
  else storageSet(LOCALE_OVERRIDE_KEY, value);
  current = compute();
  // When storage refuses the write, the choice still holds for this run.
  if (value !== 'auto') current = value;
  if (typeof document !== 'undefined') document.documentElement.lang = current;
  for (const l of [...listeners]) l();
}

export function onLanguageChange(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

/** Forgets the cached language, e.g. after tests change the browser language. */
export function resetLanguageCache(): void {
  current = null;
}
