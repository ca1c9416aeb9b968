export { effectiveLanguage, setLanguageOverride, languageOverride, onLanguageChange, resetLanguageCache } from './language';
export type { LanguageOverride } from './language';
export { translate, interpolate, lookup } from './translate';
export type { TextParams } from './translate';
export type { Language, TextTable, BilingualTexts, Mirror } from './types';
