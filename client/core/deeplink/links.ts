// The `veko:` links the interface acts on. Links come from outside the program, so anything
// that is not exactly one of the two known forms is ignored.

export type DeepLink = { kind: 'attribution'; token: string | null } | { kind: 'brokerage' } | { kind: 'other' };

/** What an address parser reports; parsers differ on whether `veko://x` has the host "x". */
export interface ParsedAddress {
  protocol: string;
  hostname: string;
  pathname: string;
  searchParams: URLSearchParams;
}

export type AddressParser = (text: string) => ParsedAddress;

export const parseAddress: AddressParser = (text) => new URL(text);

export const LINK_SCHEME = 'veko:';
const MAX_TOKEN_LENGTH = 512;
// Opaque token text: URL-safe and Base64 characters only.
const TOKEN_FORM = /^[A-Za-z0-9._~+/=:-]+$/;

/** The token of an attribution link: exactly one, non-empty, of the expected characters. */
export function attributionToken(params: URLSearchParams): string | null {
  const all = params.getAll('token');
  if (all.length !== 1) return null;
  const token = all[0];
  return token.length > 0 && token.length <= MAX_TOKEN_LENGTH && TOKEN_FORM.test(token) ? token : null;
}

// The exact text of the two forms up to their query or fragment. Parsers drop user information
// and ports and resolve dot segments (`veko://x/../attribution`, `%2e`), so what they report is
// not enough: the text itself must have the form.
const ATTRIBUTION_TEXT = /^\/\/attribution\/?(?:[?#]|$)/;
const BROKERAGE_TEXT = /^\/\/brokerage\/callback(?:[?#]|$)/;

function hasExactForm(text: string, form: RegExp): boolean {
  return text.slice(0, LINK_SCHEME.length).toLowerCase() === LINK_SCHEME && form.test(text.slice(LINK_SCHEME.length));
}

/**
 * Classifies an address already known to be of the `veko:` scheme. Throws what the parser
 * throws; null for any other scheme.
 */
export function classifyLink(text: string, parse: AddressParser = parseAddress): DeepLink | null {
  const url = parse(text);
  if (url.protocol !== LINK_SCHEME) return null;
  const { hostname: host, pathname: path } = url;
  if (
    ((host === 'attribution' && (path === '' || path === '/')) || (host === '' && path === '//attribution')) &&
    hasExactForm(text, ATTRIBUTION_TEXT)
  )
    return { kind: 'attribution', token: attributionToken(url.searchParams) };
  if (
    ((host === 'brokerage' && path === '/callback') || (host === '' && path === '//brokerage/callback')) &&
    hasExactForm(text, BROKERAGE_TEXT)
  )
    return { kind: 'brokerage' };
  return { kind: 'other' };
}
