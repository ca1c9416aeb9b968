// A Markdown body from the service, sanitised; its links open in the system browser.
import { useMemo, type MouseEvent } from 'react';
import { openExternal } from '../shell/opener';
import { followableLink, renderSafeMarkdown } from './safeMarkdown';

export default function MarkdownBody({ markdown }: { markdown: string }) {
  const html = useMemo(() => renderSafeMarkdown(markdown), [markdown]);
  const onClick = (e: MouseEvent<HTMLDivElement>) => {
    const a = (e.target as Element).closest?.('a');
    if (!a) return;
    e.preventDefault();
    const url = followableLink(a.getAttribute('href'));
    if (url) void openExternal(url);
  };
  return <div className="veko-markdown" onClick={onClick} dangerouslySetInnerHTML={{ __html: html }} />;
}
