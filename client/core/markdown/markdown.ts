// Markdown to safe HTML, block by block. Finished blocks of a growing answer are parsed and
// cleaned once and kept; only the unfinished tail is parsed again as text arrives.
import { Lexer, Marked, type Token, type Tokens } from 'marked';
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

type Links = Record<string, { href: string; title?: string | null }>;

/** Lexes `src` knowing the link definitions `links` (earlier ones win, as in one whole text). */
function lexWith(links: Links, src: string): Token[] & { links: Links } {
  const lexer = new Lexer(marked.defaults);
  Object.assign(lexer.tokens.links, links);
  return lexer.lex(src) as Token[] & { links: Links };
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

interface KeptBlock extends Block {
  /** Where the block starts in the text, and its source. */
  start: number;
  raw: string;
  /** The link definitions it was drawn with. */
  links: Links;
}

export const PAGE_SIZE = 32;

// Labels compare as the lexer compares them: case-folded, runs of white space as one space.
const foldLabel = (s: string) => s.replace(/\s+/g, ' ').toUpperCase().toLowerCase();

/** Whether the block at `raw` may refer to a definition that differs between `a` and `b`. */
function refersToChanged(raw: string, a: Links, b: Links): boolean {
  if (a === b || !raw.includes('[')) return false;
  let folded: string | null = null;
  for (const label of new Set([...Object.keys(a), ...Object.keys(b)])) {
    const x = a[label];
    const y = b[label];
    if (x && y && x.href === y.href && (x.title ?? null) === (y.title ?? null)) continue;
    folded ??= foldLabel(raw);
    if (folded.includes(label)) return true;
  }
  return false;
}

const isBlock = (t: Token) => t.type !== 'space' && t.type !== 'def';

/**
 * The kept state of one message. `update` with the text shown so far returns its blocks;
 * kept blocks are reused as they are.
 *
 * While text streams, a block is kept only once two more blocks follow it: the newest block
 * can still change what it is ("2" becomes "2. item" and joins the list above, "-" under a
 * line makes it a heading). When the text is complete, one block-level pass over the whole
 * text checks the kept blocks against their final extent and link definitions and redraws
 * only those that differ, so the end result is exactly the whole text rendered at once.
 */
export class IncrementalMarkdown {
  private frozen: KeptBlock[] = [];
  private frozenUpTo = 0;
  private source = '';
  /** Definitions inside the kept part, first one of a label wins. */
  private links: Links = Object.create(null) as Links;
  private pageList: Block[][] = [];
  private complete: Block[] | null = null;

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

  update(input: string, streaming: boolean): Block[] {
    const text = input.includes('\r') ? input.replace(/\r\n?/g, '\n') : input;
    if (this.complete) {
      if (!streaming && text === this.source) return this.complete;
      this.reset();
    }
    if (!text.startsWith(this.source.slice(0, this.frozenUpTo))) this.reset();
    this.source = text;
    if (!streaming) return this.finish(text);

    const tokens = lexWith(this.links, closeDanglingMarkers(text.slice(this.frozenUpTo)));
    const blockAt = tokens.flatMap((t, i) => (t.type === 'space' ? [] : [i]));
    const keepBefore = blockAt.length >= 2 ? blockAt[blockAt.length - 2] : 0;
    let offset = this.frozenUpTo;
    let linksGrew = false;
    const firstNew = this.frozen.length;
    for (const tok of tokens.slice(0, keepBefore)) {
      if (tok.type === 'def') {
        const { tag, href, title } = tok as Tokens.Def;
        if (!this.links[tag]) {
          this.links = { ...this.links, [tag]: { href, title } };
          linksGrew = true;
        }
      } else if (tok.type !== 'space') {
        this.keep({ key: this.frozen.length, html: renderTokens([tok]), final: true, start: offset, raw: tok.raw, links: tokens.links });
      }
      offset += tok.raw.length;
    }
    // The kept part never reaches past what was really received (closing markers are not).
    this.frozenUpTo = Math.min(offset, text.length);
    if (linksGrew) this.redrawStale(firstNew, this.links);
    // The last blocks are drawn one by one under the keys they will keep, so a word that
    // has faded in does not fade in again when its block is kept.
    const out: Block[] = this.frozen.slice();
    for (const tok of tokens.slice(keepBefore)) {
      if (isBlock(tok)) out.push({ key: out.length, html: renderTokens([tok]), final: false });
    }
    return out;
  }

  reset(): void {
    this.pageList = [];
    this.frozen = [];
    this.frozenUpTo = 0;
    this.source = '';
    this.links = Object.create(null) as Links;
    this.complete = null;
  }

  private keep(block: KeptBlock): void {
    this.frozen.push(block);
  }

  private replace(index: number, block: KeptBlock): void {
    this.frozen[index] = block;
    this.pageList.length = Math.min(this.pageList.length, Math.floor(index / PAGE_SIZE));
  }

  /** Redraws kept blocks before `end` whose references now resolve differently. */
  private redrawStale(end: number, links: Links): void {
    for (let i = 0; i < end; i++) {
      const b = this.frozen[i];
      if (!refersToChanged(b.raw, b.links, links)) continue;
      const toks = lexWith(links, b.raw).filter(isBlock);
      this.replace(i, { ...b, html: renderTokens(toks), links });
    }
  }

  /** The whole text is known: keep what matches its final blocks, draw the rest. */
  private finish(text: string): Block[] {
    let from = 0;
    let links = this.links;
    if (this.frozen.length) {
      // Block structure and definitions only; inline parsing is left to the blocks drawn anew.
      const lexer = new Lexer(marked.defaults);
      const all = lexer.blockTokens(text, lexer.tokens);
      links = { ...(lexer.tokens.links as Links) };
      let at = 0;
      let matched = 0;
      for (const tok of all) {
        if (isBlock(tok)) {
          const b = this.frozen[matched];
          if (!b || b.start !== at || b.raw !== tok.raw) break;
          matched += 1;
        }
        at += tok.raw.length;
      }
      this.frozen.length = matched;
      this.pageList.length = Math.min(this.pageList.length, Math.floor(matched / PAGE_SIZE));
      this.redrawStale(matched, links);
      from = matched ? this.frozen[matched - 1].start + this.frozen[matched - 1].raw.length : 0;
    }
    const tokens = lexWith(links, text.slice(from));
    let offset = from;
    for (const tok of tokens) {
      if (isBlock(tok)) this.keep({ key: this.frozen.length, html: renderTokens([tok]), final: true, start: offset, raw: tok.raw, links: tokens.links });
      offset += tok.raw.length;
    }
    this.links = tokens.links;
    this.frozenUpTo = text.length;
    this.complete = this.frozen.slice();
    return this.complete;
  }
}
