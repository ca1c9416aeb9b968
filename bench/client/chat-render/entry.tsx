// In-page part of the answer-rendering benchmark: the chat's block-wise renderer (with and
// without the fade-in of new words) against a renderer that parses and cleans the whole
// Markdown on every token.
import { flushSync } from 'react-dom';
import { createRoot } from 'react-dom/client';
import { renderMarkdown } from '../../../client/assistant/render/markdown';
import { WordFade } from '../../../client/assistant/render/wordFade';
import { MarkdownBlocks } from '../../../client/assistant/ui/MarkdownView';

function Whole({ text }: { text: string }) {
  return <div className="vc-markdown" dangerouslySetInnerHTML={{ __html: renderMarkdown(text) }} />;
}

/**
 * Streams `answer` in `token`-character pieces and returns the time of each piece in ms.
 * With `every` > 1 only every n-th piece is drawn (the whole-text renderer is too slow to
 * draw them all); the caller scales the sum.
 */
function run(kind: 'blocks' | 'fade' | 'whole', answer: string, token: number, every = 1): number[] {
  const host = document.createElement('div');
  host.style.width = '420px';
  document.body.appendChild(host);
  const root = createRoot(host);
  const times: number[] = [];
  const fade = kind === 'fade' ? new WordFade() : null;
  for (let i = 0, n = token; n < answer.length + token; i++, n += token) {
    if (i % every !== 0 && n < answer.length) continue;
    const text = answer.slice(0, Math.min(n, answer.length));
    const live = n < answer.length;
    const t0 = performance.now();
    flushSync(() => root.render(kind === 'whole' ? <Whole text={text} /> : <MarkdownBlocks text={text} live={live} fade={fade} />));
    void host.offsetHeight; // include style and layout
    times.push(performance.now() - t0);
  }
  root.unmount();
  host.remove();
  return times;
}

(window as unknown as { benchRun: typeof run }).benchRun = run;
