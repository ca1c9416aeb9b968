// Intl formatters are costly to build (a locale lookup each) and cheap to reuse: texts that are
// redrawn on every price tick take theirs from here instead of toLocaleString with options.
const numbers = new Map<string, Intl.NumberFormat>();
const dates = new Map<string, Intl.DateTimeFormat>();

function cached<F>(map: Map<string, F>, locale: string, opts: object, make: () => F): F {
  const key = `${locale}|${JSON.stringify(opts)}`;
  let f = map.get(key);
  if (!f) {
    f = make();
    map.set(key, f);
  }
  return f;
}

/** A shared Intl.NumberFormat; throws like its constructor for an unknown currency code. */
export function numberFormat(locale: string, opts: Intl.NumberFormatOptions = {}): Intl.NumberFormat {
  return cached(numbers, locale, opts, () => new Intl.NumberFormat(locale, opts));
}

/** A shared Intl.DateTimeFormat. */
export function dateTimeFormat(locale: string, opts: Intl.DateTimeFormatOptions = {}): Intl.DateTimeFormat {
  return cached(dates, locale, opts, () => new Intl.DateTimeFormat(locale, opts));
}
