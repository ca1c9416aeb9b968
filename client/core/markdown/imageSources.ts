// Where images in answers may load from: the backend and the maker's own sites. Any other
// address would let an answer make the app call a server of its choosing, with whatever the
// answer put into the URL.
import build from '../../../config/build.json';

export interface ImageSources {
  /** Exact origins, such as the backend's. */
  origins: readonly string[];
  /** The maker's domain: it and its subdomains, over https. */
  domain: string;
}

function originOf(url: unknown): string | null {
  if (typeof url !== 'string' || !url) return null;
  try {
    return new URL(url).origin;
  } catch {
    return null;
  }
}

export function imageSourcesFrom(raw: { apiUrl?: unknown; apiOrigin?: unknown; makerDomain?: unknown }): ImageSources {
  const origins = [originOf(raw.apiUrl), originOf(raw.apiOrigin)].filter((o): o is string => !!o && o !== 'null');
  const domain = typeof raw.makerDomain === 'string' ? raw.makerDomain.trim().toLowerCase().replace(/^\.+|\.+$/g, '') : '';
  return { origins, domain };
}

export const IMAGE_SOURCES = imageSourcesFrom(build);

// Inline images carry their bytes and call nobody.
const DATA_IMAGE = /^data:image\/(png|jpe?g|gif|webp|avif);base64,/i;

/** The text without control characters and spaces, as a browser reads an address. */
export function withoutControls(s: string): string {
  // Control characters are what this removes.
  // eslint-disable-next-line no-control-regex
  return s.replace(/[\u0000-\u0020\u007f-\u009f]/g, '');
}

export function isAllowedImage(src: string, sources: ImageSources = IMAGE_SOURCES): boolean {
  const value = withoutControls(src.trim());
  if (DATA_IMAGE.test(value)) return true;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    return false;
  }
  if (url.username || url.password) return false;
  if (sources.origins.includes(url.origin)) return true;
  const host = url.hostname.toLowerCase();
  return (
    !!sources.domain &&
    url.protocol === 'https:' &&
    url.port === '' &&
    (host === sources.domain || host.endsWith(`.${sources.domain}`))
  );
}
