// Markdown to safe HTML, block by block. Finished blocks of a growing answer are parsed and
// cleaned once and kept; only the unfinished tail is parsed again as text arrives.
import { Marked, type Token, type Tokens } from 'marked';
import { sanitizeHtml } from './sanitize';

function escapeHtml(s: string): string {
  return s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]!);
}

const marked = new Marked({
  gfm: true,
  breaks: false,
  renderer: {
    code({ text, lang }: Tokens.Code) {
      const language = (lang ?? '').trim().split(/\s+/)[0].toLowerCase().replace(/[^\w+-]/g, '');
      const cls = language ? ` class="language-${language}"` : '';
      return `<pre class="md-code"><code${cls}>${escapeHtml(text)}</code></pre>\n`;
    },
    table(token: Tokens.Table) {
      // The default table markup, inside a box that scrolls sideways.
      const cell = (c: Tokens.TableCell, tag: 'th' | 'td') =>
        `<${tag}${c.align ? ` align="${c.align}"` : ''}>${this.parser.parseInline(c.tokens)}</${tag}>`;
      const head = `<tr>${token.header.map((c) => cell(c, 'th')).join('')}</tr>`;
      const body = token.rows.map((r) => `<tr>${r.map((c) => cell(c, 'td')).join('')}</tr>`).join('');
      return `<div class="md-table"><table><thead>${head}</thead>${body ? `<tbody>${body}</tbody>` : ''}</table></div>\n`;
    },
  },
});

export function renderMarkdown(text: string): string {
  return sanitizeHtml(marked.parse(text, { async: false }) as string);
}

export function renderTokens(tokens: Token[]): string {
  const list = Object.assign(tokens.slice(), { links: {} }) as Token[] & { links: Record<string, never> };
  return sanitizeHtml(marked.parser(list));
}

/** Closes inline markers left open at the end of a streaming tail, so they render as intended. */
export function closeDanglingMarkers(tail: string): string {
  const fences = tail.match(/^ {0,3}(```|~~~)/gm)?.length ?? 0;
  if (fences % 2 === 1) return tail; // inside a code block: leave it as it is
  const lastPara = tail.slice(tail.lastIndexOf('\n\n') + 1);
  let out = tail;
  const ticks = (lastPara.match(/`/g)?.length ?? 0) % 2;
  if (ticks) return `${out}\``;
  if ((lastPara.match(/\*\*/g)?.length ?? 0) % 2) out += '**';
  if ((lastPara.match(/~~/g)?.length ?? 0) % 2) out += '~~';
  return out;
}

export interface Block {
  key: number;
  html: string;
  /** Finished: its markup will not change again. */
  final: boolean;
}

export const PAGE_SIZE = 32;

/**
 * The kept state of one message. `update` with the text shown so far returns its blocks;
 * blocks before the last one are final and reused as they are.
 */
export class IncrementalMarkdown {
  private frozen: Block[] = [];
  private frozenUpTo = 0;
  private source = '';
  private pageList: Block[][] = [];

  /**
   * The kept blocks in pages of PAGE_SIZE. A full page is the same array from one call to the
   * next, so a view can skip it without looking at its blocks.
   */
  pages(): readonly Block[][] {
    const full = Math.floor(this.frozen.length / PAGE_SIZE);
    while (this.pageList.length < full) {
      const i = this.pageList.length;
      this.pageList.push(this.frozen.slice(i * PAGE_SIZE, (i + 1) * PAGE_SIZE));
    }
    const rest = this.frozen.slice(full * PAGE_SIZE);
    return rest.length ? [...this.pageList, rest] : this.pageList;
  }

  update(text: string, streaming: boolean): Block[] {
    if (!text.startsWith(this.source.slice(0, this.frozenUpTo))) this.reset();
    this.source = text;
    const tail = text.slice(this.frozenUpTo);
    const tokens = marked.lexer(streaming ? closeDanglingMarkers(tail) : tail);
    const blocks = tokens.filter((t) => t.type !== 'space' && t.type !== 'def');
    const lastBlock = blocks[blocks.length - 1];
    let offset = this.frozenUpTo;
    let lastIndex = 0;
    // Every block followed by another one has its extent fixed; keep it.
    for (const tok of tokens) {
      if (tok === lastBlock) break;
      if (tok.type !== 'space' && tok.type !== 'def') {
        this.frozen.push({ key: this.frozen.length, html: renderTokens([tok]), final: true });
      }
      offset += tok.raw.length;
      lastIndex += 1;
    }
    // With the markers closed the raw text of the tail may be longer than the source;
    // never freeze past what was really received.
    this.frozenUpTo = Math.min(offset, text.length);
    const rest = tokens.slice(lastIndex);
    const out = this.frozen.slice();
    if (rest.some((t) => t.type !== 'space')) out.push({ key: this.frozen.length, html: renderTokens(rest), final: !streaming });
    return out;
  }

  reset(): void {
    this.pageList = [];
    this.frozen = [];
    this.frozenUpTo = 0;
    this.source = '';
  }
}
