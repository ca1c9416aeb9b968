export type Language = 'en' | 'es';
export interface TextTable {
  [key: string]: string | TextTable;
}
/** Same keys as T, every leaf a string: a Spanish table must mirror its English one. */
export type Mirror<T> = { [K in keyof T]: T[K] extends string ? string : Mirror<T[K]> };
/** A feature's texts in both languages. */
export interface BilingualTexts<T extends TextTable> {
  en: T;
  es: Mirror<T>;
}
