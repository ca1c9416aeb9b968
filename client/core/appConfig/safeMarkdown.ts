// Markdown from the service, drawn through an allow-list: only the elements, attributes and
// address schemes Markdown needs survive.
import DOMPurify from 'dompurify';
import { marked } from 'marked';

const ALLOWED_TAGS = [
  'p', 'h1', 'h2', 'h3', 'h4', 'h5', 'h6', 'ul', 'ol', 'li', 'table', 'thead', 'tbody', 'tr', 'th', 'td',
  'pre', 'code', 'blockquote', 'em', 'strong', 'del', 'a', 'img', 'hr', 'br', 'input', 'sup', 'sub',
  'details', 'summary', 'span',
];
const ALLOWED_ATTR = ['href', 'src', 'alt', 'title', 'type', 'checked', 'disabled', 'align', 'start', 'colspan', 'rowspan'];

function cleanUrls(node: Element): void {
  const href = node.getAttribute('href');
  if (href !== null && !/^(https?:|mailto:)/i.test(href.trim())) node.removeAttribute('href');
  const src = node.getAttribute('src');
  if (src !== null && !/^(https:|data:image\/(png|gif|jpe?g|webp);)/i.test(src.trim())) node.removeAttribute('src');
  if (node.tagName === 'INPUT') {
    if (node.getAttribute('type') !== 'checkbox') node.remove();
    else node.setAttribute('disabled', '');
  }
}

export function renderSafeMarkdown(markdown: string): string {
  const html = marked.parse(markdown ?? '', { gfm: true, async: false }) as string;
  DOMPurify.addHook('afterSanitizeAttributes', cleanUrls);
  try {
    return DOMPurify.sanitize(html, { ALLOWED_TAGS, ALLOWED_ATTR, ALLOW_DATA_ATTR: false });
  } finally {
    DOMPurify.removeHook('afterSanitizeAttributes');
  }
}

/** Only http and https links are followed from a drawn body. */
export function followableLink(href: string | null): string | null {
  if (!href) return null;
  try {
    const u = new URL(href);
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
  } catch {
    return null;
  }
}
