// Allow-list cleaning of the HTML drawn from answers, notes and announcements. Answers can
// be steered by outside content, so only Markdown's own elements and safe URLs survive.
import createDOMPurify, { type Config, type DOMPurify } from 'dompurify';
import { isAllowedImage, withoutControls } from './imageSources';

export const ALLOWED_TAGS = [
  'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  'pre', 'code', 'blockquote', 'em', 'strong', 'del', 's', 'a', 'img', 'hr', 'br', 'input', 'sup', 'sub',
  'details', 'summary', 'div', 'span',
];
export const ALLOWED_ATTR = ['href', 'src', 'alt', 'title', 'class', 'align', 'type', 'checked', 'disabled', 'start'];

const SAFE_HREF = /^(https?:|mailto:)/i;
const SAFE_CLASS = /^(language-[\w+-]+|md-[\w-]+)$/;

const CONFIG: Config = {
  ALLOWED_TAGS,
  ALLOWED_ATTR,
  ALLOW_DATA_ATTR: false,
  ALLOW_ARIA_ATTR: false,
  KEEP_CONTENT: true,
};

let instance: DOMPurify | null = null;

function purifier(win?: Window): DOMPurify {
  if (instance && !win) return instance;
  const p = createDOMPurify((win ?? window) as never);
  // Images from elsewhere become links: their address, read before the attribute is dropped.
  const blocked = new WeakMap<Element, string>();
  p.addHook('uponSanitizeElement', (node, data) => {
    if (data.tagName !== 'img') return;
    const src = (node as Element).getAttribute('src');
    if (src !== null && !isAllowedImage(src)) blocked.set(node as Element, src.trim());
  });
  p.addHook('uponSanitizeAttribute', (node, data) => {
    const value = data.attrValue.trim();
    // Strip control and space characters browsers ignore inside a scheme ("java\tscript:").
    const compact = withoutControls(value);
    if (data.attrName === 'href' && !SAFE_HREF.test(compact)) data.keepAttr = false;
    if (data.attrName === 'src' && !isAllowedImage(compact)) data.keepAttr = false;
    if (data.attrName === 'class') {
      const kept = value.split(/\s+/).filter((c) => SAFE_CLASS.test(c));
      if (kept.length) data.attrValue = kept.join(' ');
      else data.keepAttr = false;
    }
    if (node.nodeName === 'INPUT' && data.attrName === 'type' && value.toLowerCase() !== 'checkbox') data.keepAttr = false;
  });
  p.addHook('afterSanitizeAttributes', (node) => {
    if (node.nodeName === 'INPUT') {
      if ((node.getAttribute('type') ?? '').toLowerCase() !== 'checkbox') node.remove();
      else node.setAttribute('disabled', '');
    }
    if (node.nodeName === 'A' && node.hasAttribute('href')) node.setAttribute('rel', 'noopener noreferrer');
    // Boxes that scroll sideways (wide tables, long code lines) must be reachable from the keys.
    if ((node.nodeName === 'DIV' && node.classList.contains('md-table')) || (node.nodeName === 'PRE' && node.classList.contains('md-code'))) {
      node.setAttribute('tabindex', '0');
    }
    const src = blocked.get(node);
    if (src !== undefined) node.replaceWith(imageAsLink(node, src));
  });
  if (!win) instance = p;
  return p;
}

/** A plain link to the image, named by its alt text; only the text inside another link. */
function imageAsLink(img: Element, src: string): Node {
  const doc = img.ownerDocument;
  const alt = (img.getAttribute('alt') ?? '').trim();
  const compact = withoutControls(src);
  if (img.closest('a') || !SAFE_HREF.test(compact) || /^mailto:/i.test(compact)) return doc.createTextNode(alt);
  const a = doc.createElement('a');
  a.setAttribute('href', src);
  a.setAttribute('rel', 'noopener noreferrer');
  a.textContent = alt || src;
  return a;
}

export function sanitizeHtml(html: string, win?: Window): string {
  return purifier(win).sanitize(html, CONFIG) as unknown as string;
}

/** A diagram's SVG: SVG elements only, no scripts, handlers or foreign objects. */
export function sanitizeSvg(svg: string, win?: Window): string {
  return createDOMPurify((win ?? window) as never).sanitize(svg, {
    USE_PROFILES: { svg: true, svgFilters: true },
    ADD_TAGS: ['style'],
    FORBID_TAGS: ['foreignObject', 'script'],
  }) as unknown as string;
}

export function isSafeLink(href: string): boolean {
  return SAFE_HREF.test(withoutControls(href.trim()));
}
