// Fade-in of newly shown words. The live tail's markup is replaced on every frame, so a word's
// animation cannot live in its element: each word keeps its start time here, and every fresh
// copy of the markup resumes the animation where it was with a negative delay.

export const WORD_FADE_MS = 220;
export const WORD_GAP_MS = 30;
// A burst of words (a fast catch-up at the end of a stream) must not queue fades for seconds.
export const MAX_WORD_LAG_MS = 4 * WORD_GAP_MS;

const WORD = /\S+/g;

export class WordFade {
  private readonly starts = new Map<number, number[]>();
  private lastStart = Number.NEGATIVE_INFINITY;

  /**
   * Start times of the words of block `key`, which now has `count` words. Words seen before
   * keep their time (a word that grows by a few letters does not start again); new ones start
   * WORD_GAP_MS after the previous new word, never more than MAX_WORD_LAG_MS from `now`.
   */
  schedule(key: number, count: number, now: number): readonly number[] {
    let list = this.starts.get(key);
    if (!list) {
      list = [];
      this.starts.set(key, list);
    }
    if (count < list.length) list.length = count;
    while (list.length < count) {
      const start = Math.min(Math.max(now, this.lastStart + WORD_GAP_MS), now + MAX_WORD_LAG_MS);
      this.lastStart = start;
      list.push(start);
    }
    return list;
  }
}

function textNodes(root: HTMLElement): Text[] {
  const out: Text[] = [];
  const walker = root.ownerDocument.createTreeWalker(root, NodeFilter.SHOW_TEXT, {
    // Code and diagrams appear whole; their text is not split into words.
    acceptNode: (n) => (n.parentElement?.closest('pre, svg, .vc-word') ? NodeFilter.FILTER_REJECT : NodeFilter.FILTER_ACCEPT),
  });
  for (let n = walker.nextNode(); n; n = walker.nextNode()) out.push(n as Text);
  return out;
}

/**
 * Wraps the words of `root` that are still fading in animated spans. Words whose fade is over
 * stay plain text, so the cost follows the few newest words, not the block.
 */
export function applyWordFade(root: HTMLElement, fade: WordFade, key: number, now: number): void {
  const nodes = textNodes(root);
  const perNode = nodes.map((n) => (n.data.match(WORD) ?? []).length);
  const starts = fade.schedule(key, perNode.reduce((a, b) => a + b, 0), now);
  let index = 0;
  nodes.forEach((node, i) => {
    const first = index;
    index += perNode[i];
    if (perNode[i] === 0 || starts[index - 1] + WORD_FADE_MS <= now) return;
    const doc = node.ownerDocument;
    const out = doc.createDocumentFragment();
    let at = 0;
    let w = first;
    for (const m of node.data.matchAll(WORD)) {
      const start = starts[w++];
      if (start + WORD_FADE_MS <= now) continue;
      if (m.index > at) out.append(node.data.slice(at, m.index));
      const span = doc.createElement('span');
      span.className = 'vc-word';
      span.style.animationDelay = `${Math.round(start - now)}ms`;
      span.textContent = m[0];
      out.append(span);
      at = m.index + m[0].length;
    }
    if (at === 0) return;
    if (at < node.data.length) out.append(node.data.slice(at));
    node.replaceWith(out);
  });
}
