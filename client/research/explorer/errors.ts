import { WatchlistError } from '../../watchlists';

/** A failure's message in the interface language when the store names it, else as it came. */
export function failureText(e: unknown, fallback: string, t: (key: string, params?: Record<string, string>) => string): string {
  if (e instanceof WatchlistError) return t(`explorer.errors.${e.code}`, e.params);
  const message = e instanceof Error ? e.message : '';
  return message || fallback;
}
