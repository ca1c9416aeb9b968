import { useCallback, useSyncExternalStore } from 'react';
import { effectiveLanguage, onLanguageChange } from './language';
import { translate, type TextParams } from './translate';
import type { Language } from './types';

/** Redraws the caller whenever the language changes. */
export function useLanguage(): Language {
  return useSyncExternalStore(onLanguageChange, effectiveLanguage, effectiveLanguage);
}

export function useTranslate(): (key: string, params?: TextParams) => string {
  const lang = useLanguage();
  return useCallback((key: string, params?: TextParams) => translate(key, params, lang), [lang]);
}
