// An answer's text: smoothed while it streams, drawn block by block, finished blocks kept.
import { memo, useEffect, useLayoutEffect, useMemo, useRef, useState, type MouseEvent } from 'react';
import { openExternal } from '../../core/shell/opener';
import { MarketConfigStore, regionalStockMap } from '../../shared/market/marketConfig';
import { IncrementalMarkdown, type Block } from '../../core/markdown/markdown';
import { isSafeLink } from '../../core/markdown/sanitize';
import { applyWordFade, WordFade } from '../render/wordFade';
import { revealStep, type RevealState } from '../smoothing';
import { nameRegionalTickers, type RegionalStock } from '../toolDisplay';
import { codeFilename, copyText, downloadBlob } from './clipboard';

/** Regional stocks of the market configuration in place (none until it has loaded). */
function regionalStocks(): ReadonlyMap<string, RegionalStock> {
  return regionalStockMap(MarketConfigStore.getState().config);
}

function languageOf(code: Element): string {
  const cls = Array.from(code.classList).find((c) => c.startsWith('language-'));
  return cls ? cls.slice('language-'.length) : '';
}

function button(label: string, onClick: () => void): HTMLButtonElement {
  const b = document.createElement('button');
  b.type = 'button';
  b.className = 'vc-code-action';
  b.textContent = label;
  b.addEventListener('click', (e) => {
    e.stopPropagation();
    onClick();
  });
  return b;
}

function flash(b: HTMLButtonElement, text: string, ms: number): void {
  const before = b.textContent;
  b.textContent = text;
  setTimeout(() => (b.textContent = before), ms);
}

async function decorateDiagram(pre: HTMLElement, source: string): Promise<void> {
  try {
    const { renderDiagram, svgToPng } = await import('../render/diagram');
    const svg = await renderDiagram(source);
    const box = document.createElement('div');
    box.className = 'vc-diagram';
    const bar = document.createElement('div');
    bar.className = 'vc-code-bar';
    const label = document.createElement('span');
    label.textContent = 'mermaid';
    bar.append(
      label,
      button('SVG', () => downloadBlob(new Blob([svg], { type: 'image/svg+xml' }), 'diagram.svg')),
      button('PNG', () => void svgToPng(svg).then((png) => png && downloadBlob(png, 'diagram.png'))),
      button('Source', () => downloadBlob(new Blob([source], { type: 'text/plain' }), 'diagram.mmd')),
    );
    const figure = document.createElement('div');
    figure.className = 'vc-diagram-svg';
    figure.innerHTML = svg;
    box.append(bar, figure);
    pre.replaceWith(box);
  } catch {
    // an invalid diagram stays as its source
  }
}

/** Adds the toolbar, highlighting and diagrams to a finished block's code. */
function decorate(root: HTMLElement): void {
  root.querySelectorAll<HTMLElement>('pre.md-code').forEach((pre) => {
    if (pre.dataset.decorated) return;
    pre.dataset.decorated = '1';
    const code = pre.querySelector('code');
    if (!code) return;
    const language = languageOf(code);
    const source = code.textContent ?? '';
    if (language === 'mermaid') {
      void decorateDiagram(pre, source);
      return;
    }
    const bar = document.createElement('div');
    bar.className = 'vc-code-bar';
    const label = document.createElement('span');
    label.textContent = language || 'text';
    const copy = button('Copy', () => void copyText(source).then((ok) => ok && flash(copy, 'Copied', 1500)));
    bar.append(label, copy, button('Download', () => downloadBlob(new Blob([source], { type: 'text/plain' }), codeFilename(language))));
    pre.prepend(bar);
    if (language) void import('../render/highlight').then((h) => h.highlightCode(code, language)).catch(() => {});
  });
}

const BlockView = memo(function BlockView({ block, fade }: { block: Block; fade: WordFade | null }) {
  const ref = useRef<HTMLDivElement>(null);
  useLayoutEffect(() => {
    if (fade && ref.current) applyWordFade(ref.current, fade, block.key, performance.now());
  }, [fade, block.key, block.html]);
  useEffect(() => {
    if (block.final && ref.current) decorate(ref.current);
  }, [block.final, block.html]);
  return <div ref={ref} className={block.final ? 'vc-md-block' : 'vc-md-block vc-md-tail'} dangerouslySetInnerHTML={{ __html: block.html }} />;
});

function onLinkClick(e: MouseEvent<HTMLDivElement>): void {
  const a = (e.target as HTMLElement).closest?.('a');
  if (!a) return;
  e.preventDefault();
  const href = a.getAttribute('href') ?? '';
  if (isSafeLink(href)) void openExternal(href);
}

function useSmoothedLength(text: string, streaming: boolean): number {
  const initial = streaming ? 0 : text.length;
  const [shown, setShown] = useState(initial);
  const state = useRef<RevealState>({ shown: initial, carry: 0 });
  const live = useRef({ text, streaming });
  live.current = { text, streaming };
  const raf = useRef(0);

  // Runs on animation frames only while text is waiting, and stops itself.
  useEffect(() => {
    if (raf.current || state.current.shown === text.length) return;
    let last = performance.now();
    const tick = (t: number) => {
      const now = live.current;
      state.current = revealStep(state.current, now.text.length, t - last, now.streaming);
      last = t;
      setShown(state.current.shown);
      raf.current = state.current.shown !== now.text.length ? requestAnimationFrame(tick) : 0;
    };
    raf.current = requestAnimationFrame(tick);
  }, [text, streaming]);
  useEffect(
    () => () => {
      cancelAnimationFrame(raf.current);
      raf.current = 0;
    },
    [],
  );
  return Math.min(shown, text.length);
}

// A full page of kept blocks never changes; off screen the browser skips its layout and paint.
const PageView = memo(function PageView({ blocks, fade }: { blocks: readonly Block[]; fade: WordFade | null }) {
  return (
    <div style={{ contentVisibility: 'auto', containIntrinsicSize: 'auto 600px' }}>
      {blocks.map((b) => (
        <BlockView key={b.key} block={b} fade={fade} />
      ))}
    </div>
  );
});

/** Draws text as kept blocks; `live` while more text may follow; `fade` fades in new words. */
export function MarkdownBlocks({ text, live, fade = null }: { text: string; live: boolean; fade?: WordFade | null }) {
  const md = useRef<IncrementalMarkdown | null>(null);
  md.current ??= new IncrementalMarkdown();
  const { pages, tails } = useMemo(() => {
    const blocks = md.current!.update(nameRegionalTickers(text, regionalStocks()), live);
    const pages = md.current!.pages();
    const kept = pages.reduce((n, p) => n + p.length, 0);
    return { pages, tails: blocks.slice(kept) };
  }, [text, live]);
  return (
    <div className="vc-markdown" onClick={onLinkClick}>
      {pages.map((p, i) => (
        <PageView key={i} blocks={p} fade={fade} />
      ))}
      {tails.map((b) => (
        <BlockView key={`tail-${b.key}`} block={b} fade={fade} />
      ))}
    </div>
  );
}

export function MarkdownView({ text, streaming }: { text: string; streaming: boolean }) {
  const shown = useSmoothedLength(text, streaming);
  // Only text that arrives while this view is on screen fades in; a finished answer shows at once.
  const fade = useRef<WordFade | null>(null);
  if (streaming) fade.current ??= new WordFade();
  const visible = shown >= text.length ? text : text.slice(0, shown);
  return <MarkdownBlocks text={visible} live={streaming || shown < text.length} fade={fade.current} />;
}
