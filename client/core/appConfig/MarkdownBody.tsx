// A Markdown body from the service, drawn by the app's one renderer and sanitiser; its links
// open in the system browser.
import { useMemo, type MouseEvent } from 'react';
import { renderMarkdown } from '../markdown/markdown';
import { openExternal } from '../shell/opener';

/** Only http and https links are followed from an announcement, not mail ones. */
function followableLink(href: string | null): string | null {
  if (!href) return null;
  try {
    const u = new URL(href);
    return u.protocol === 'http:' || u.protocol === 'https:' ? u.href : null;
  } catch {
    return null;
  }
}

export default function MarkdownBody({ markdown }: { markdown: string }) {
  const html = useMemo(() => renderMarkdown(markdown), [markdown]);
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    const a = (e.target as Element).closest?.('a');
    if (!a) return;
    e.preventDefault();
    const url = followableLink(a.getAttribute('href'));
    if (url) void openExternal(url);
  };
  return <div className="veko-markdown" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}
