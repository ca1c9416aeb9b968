import { effectiveLanguage } from './language';
import { tables } from './tables';
import type { Language } from './types';

export type TextParams = Record<string, string | number>;

export function lookup(lang: Language, key: string): string | null {
  let node: unknown = tables[lang];
  for (const part of key.split('.')) {
    if (!node || typeof node !== 'object' || !(part in (node as object))) return null;
    node = (node as Record<string, unknown>)[part];
  }
  return typeof node === 'string' ? node : null;
}

export function interpolate(text: string, params?: TextParams): string {
  if (!params) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/** Looks up a dotted key in the effective language; a missing key comes back as itself. */
export function translate(key: string, params?: TextParams, lang: Language = effectiveLanguage()): string {
  const text = lookup(lang, key);
  return text === null ? key : interpolate(text, params);
}
