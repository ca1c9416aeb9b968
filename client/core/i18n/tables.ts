// One entry per feature: each feature keeps its texts beside its code and is listed here.
import { accountTexts } from '../../account/texts';
import { assistantTexts } from '../../assistant/texts';
import { coreTexts } from './coreTexts';
import { en as bootEn } from './en';
import { es as bootEs } from './es';
import type { BilingualTexts, Language, TextTable } from './types';

/** Expands a flat table of dotted keys into nested namespaces. */
export function nest(flat: Record<string, string>): TextTable {
  const out: TextTable = {};
  for (const [key, text] of Object.entries(flat)) {
    const parts = key.split('.');
    let node = out;
    for (const p of parts.slice(0, -1)) node = (node[p] ??= {}) as TextTable;
    node[parts[parts.length - 1]] = text;
  }
  return out;
}

export const features: Record<string, BilingualTexts<TextTable>> = {
  core: coreTexts as BilingualTexts<TextTable>,
  account: accountTexts as BilingualTexts<TextTable>,
  assistant: assistantTexts as BilingualTexts<TextTable>,
  boot: { en: nest(bootEn), es: nest(bootEs) },
};

function merge(lang: Language): TextTable {
  const out: TextTable = {};
  for (const [feature, texts] of Object.entries(features)) {
    for (const [ns, table] of Object.entries(texts[lang] as TextTable)) {
      if (ns in out) throw new Error(`text namespace "${ns}" of ${feature} is already taken`);
      out[ns] = table;
    }
  }
  return out;
}

export const tables: Record<Language, TextTable> = { en: merge('en'), es: merge('es') };
