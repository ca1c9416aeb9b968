export { effectiveLanguage, setLanguageOverride, languageOverride, onLanguageChange, notifyLanguageChange, resetLanguageCache } from './language';
export type { LanguageOverride } from './language';
export { translate, interpolate, lookup } from './translate';
export { registerTexts, registeredTexts } from './tables';
export type { TextParams } from './translate';
export type { Language, TextTable, BilingualTexts, Mirror } from './types';
export { LOCALE_OVERRIDE_KEY } from '../persist/keys';
/** A dotted text key; unknown keys translate to themselves. */
export type TextKey = string;
