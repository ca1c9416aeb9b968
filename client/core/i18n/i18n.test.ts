// @vitest-environment jsdom
import { afterEach, describe, expect, it, vi } from 'vitest';
import { registeredTexts, registerTexts } from './tables';
import { effectiveLanguage, interpolate, onLanguageChange, setLanguageOverride, translate, type TextTable } from '.';
import { LOCALE_OVERRIDE_KEY } from '../persist/keys';

function leafKeys(t: TextTable, prefix = ''): string[] {
  return Object.entries(t).flatMap(([k, v]) => (typeof v === 'string' ? [prefix + k] : leafKeys(v, `${prefix}${k}.`)));
}

afterEach(() => {
  localStorage.clear();
  vi.restoreAllMocks();
});

describe('text tables', () => {
  // The test setup registers every feature's table, as their register modules do at start.
  it.each([...registeredTexts().entries()])('%s has every key in both languages, none empty', (_name, texts) => {
    const en = leafKeys(texts.en).sort();
    const es = leafKeys(texts.es as TextTable).sort();
    expect(es.filter((k) => !en.includes(k))).toEqual([]);
    expect(en.filter((k) => !es.includes(k))).toEqual([]);
    for (const k of en) {
      expect(translate(k, undefined, 'en')).not.toBe('');
      expect(translate(k, undefined, 'es')).not.toBe(k);
    }
  });
});

describe('registering a table', () => {
  it('makes its texts available at once, replaces its own table on a second call and refuses a taken namespace', () => {
    // Looked up first, so a stale cache would hide the new table.
    expect(translate('fixtureNs.hello', undefined, 'es')).toBe('fixtureNs.hello');
    registerTexts('fixture', { en: { fixtureNs: { hello: 'Hello' } }, es: { fixtureNs: { hello: 'Hola' } } });
    expect(translate('fixtureNs.hello', undefined, 'es')).toBe('Hola');
    registerTexts('fixture', { en: { fixtureNs2: { bye: 'Bye' } }, es: { fixtureNs2: { bye: 'Adiós' } } });
    expect(translate('fixtureNs.hello', undefined, 'en')).toBe('fixtureNs.hello');
    expect(translate('fixtureNs2.bye', undefined, 'es')).toBe('Adiós');
    expect(() => registerTexts('intruder', { en: { auth: { x: 'x' } }, es: { auth: { x: 'x' } } })).toThrow(/"auth" of intruder/);
    expect(translate('auth.login.submit', undefined, 'es')).toBe('Iniciar sesión');
  });

  it('a Spanish table must mirror its English one (checked by the compiler)', () => {
    // @ts-expect-error a missing Spanish text does not compile
    registerTexts('fixture-bad', { en: { badNs: { a: 'A', b: 'B' } }, es: { badNs: { a: 'A' } } });
    expect(registeredTexts().has('fixture-bad')).toBe(true);
  });
});

describe('translate', () => {
  it('walks dotted keys, substitutes parameters and returns unknown keys unchanged', () => {
    expect(translate('auth.login.submit', undefined, 'es')).toBe('Iniciar sesión');
    expect(translate('auth.login', undefined, 'en')).toBe('auth.login');
    expect(translate('auth.login.nope', undefined, 'en')).toBe('auth.login.nope');
    expect(translate('toString', undefined, 'en')).toBe('toString');
    expect(interpolate('Status: {status}', { status: 'active' })).toBe('Status: active');
    expect(interpolate('{n} of {total}', { n: 2 })).toBe('2 of {total}');
  });
});

describe('language', () => {
  it.each([
    ['es-MX', null, 'es'],
    ['ES', null, 'es'],
    ['en-GB', null, 'en'],
    ['', null, 'en'],
    ['en-US', 'es', 'es'],
    ['es-ES', 'en', 'en'],
    ['es-ES', 'fr', 'es'],
  ])('browser %s with override %s is %s', (browser, override, expected) => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue(browser);
    if (override) localStorage.setItem(LOCALE_OVERRIDE_KEY, override);
    expect(effectiveLanguage()).toBe(expected);
  });

  it('an override is stored, "auto" removes it, and observers hear each change', () => {
    vi.spyOn(navigator, 'language', 'get').mockReturnValue('en-US');
    const heard: string[] = [];
    const stop = onLanguageChange(() => heard.push(effectiveLanguage()));
    setLanguageOverride('es');
    expect(localStorage.getItem(LOCALE_OVERRIDE_KEY)).toBe('es');
    expect(translate('welcome.terms')).toBe('Términos de Uso');
    setLanguageOverride('auto');
    expect(localStorage.getItem(LOCALE_OVERRIDE_KEY)).toBeNull();
    stop();
    setLanguageOverride('es');
    expect(heard).toEqual(['es', 'en']);
  });
});
