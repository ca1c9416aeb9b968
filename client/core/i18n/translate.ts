import { setQuotaNoticeText } from '../persist/localStore';
import { effectiveLanguage } from './language';
import { onTextsRegistered, tables } from './tables';
import type { Language, TextTable } from './types';

export type TextParams = Record<string, string | number>;

// Texts are looked up on every redraw: flatten each table once into dotted keys.
const flat: Partial<Record<Language, Map<string, string>>> = {};
onTextsRegistered(() => {
  delete flat.en;
  delete flat.es;
});

function flatten(table: TextTable, prefix: string, out: Map<string, string>): Map<string, string> {
  for (const [k, v] of Object.entries(table)) {
    if (typeof v === 'string') out.set(prefix + k, v);
    else flatten(v, `${prefix}${k}.`, out);
  }
  return out;
}

export function lookup(lang: Language, key: string): string | null {
  const map = (flat[lang] ??= flatten(tables[lang], '', new Map()));
  return map.get(key) ?? null;
}

export function interpolate(text: string, params?: TextParams): string {
  if (!params || !text.includes('{')) return text;
  return text.replace(/\{(\w+)\}/g, (whole, name: string) =>
    Object.prototype.hasOwnProperty.call(params, name) ? String(params[name]) : whole,
  );
}

/** Looks up a dotted key in the effective language; a missing key comes back as itself. */
export function translate(key: string, params?: TextParams, lang: Language = effectiveLanguage()): string {
  const text = lookup(lang, key);
  return text === null ? key : interpolate(text, params);
}

// Storage sits below i18n, so its full-storage notice takes its wording from here.
setQuotaNoticeText(() => translate('storage.quotaExceeded'));
