// The merged text tables. Core holds only its own texts; each feature registers its table when
// it plugs into the frame, so core never depends on a feature.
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

const features = new Map<string, BilingualTexts<TextTable>>();
export const tables: Record<Language, TextTable> = { en: {}, es: {} };
const changeListeners = new Set<() => void>();

/**
 * Adds a feature's texts. Its top-level namespaces must be its own: a clash with another
 * feature's would silently replace texts, so it throws. Registering the same feature again
 * replaces its table (hot reload, tests).
 */
export function registerTexts<T extends TextTable>(feature: string, texts: BilingualTexts<T>): void {
  const own = features.get(feature);
  for (const lang of ['en', 'es'] as const) {
    for (const ns of Object.keys(texts[lang] as TextTable)) {
      const taken = ns in tables[lang] && !(own && ns in (own[lang] as TextTable));
      if (taken) throw new Error(`text namespace "${ns}" of ${feature} is already taken`);
    }
  }
  for (const lang of ['en', 'es'] as const) {
    if (own) for (const ns of Object.keys(own[lang] as TextTable)) delete tables[lang][ns];
    Object.assign(tables[lang], texts[lang] as TextTable);
  }
  features.set(feature, texts as BilingualTexts<TextTable>);
  for (const l of [...changeListeners]) l();
}

/** Every registered feature's table, by feature name. */
export function registeredTexts(): ReadonlyMap<string, BilingualTexts<TextTable>> {
  return features;
}

/** Told whenever a table is added, so cached lookups are rebuilt. */
export function onTextsRegistered(listener: () => void): () => void {
  changeListeners.add(listener);
  return () => changeListeners.delete(listener);
}

registerTexts('core', coreTexts);
registerTexts('boot', { en: nest(bootEn), es: nest(bootEs) });
