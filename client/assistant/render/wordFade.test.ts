// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { applyWordFade, MAX_WORD_LAG_MS, WORD_FADE_MS, WORD_GAP_MS, WordFade } from './wordFade';

describe('WordFade.schedule', () => {
  it.each([
    { name: 'a burst is spaced 30 ms apart', calls: [[0, 3, 0]], last: [0, 30, 60] },
    { name: 'a growing word keeps its start', calls: [[0, 2, 0], [0, 2, 500]], last: [0, 30] },
    { name: 'a later word starts at once', calls: [[0, 1, 0], [0, 2, 1000]], last: [0, 1000] },
    { name: 'words follow the previous block', calls: [[0, 2, 0], [1, 1, 10]], last: [60] },
    {
      name: 'a long burst never lags more than the cap',
      calls: [[0, 20, 0]],
      last: Array.from({ length: 20 }, (_, i) => Math.min(i * WORD_GAP_MS, MAX_WORD_LAG_MS)),
    },
    { name: 'a shorter re-parse forgets the lost words', calls: [[0, 3, 0], [0, 1, 100], [0, 2, 100]], last: [0, 100] },
  ])('$name', ({ calls, last }) => {
    const fade = new WordFade();
    let out: readonly number[] = [];
    for (const [key, count, now] of calls) out = fade.schedule(key, count, now).slice();
    expect(out).toEqual(last);
  });
});

function block(html: string): HTMLElement {
  const div = document.createElement('div');
  div.innerHTML = html;
  return div;
}

const delays = (root: HTMLElement) =>
  Array.from(root.querySelectorAll<HTMLElement>('.vc-word')).map((s) => [s.textContent, s.style.animationDelay]);

describe('applyWordFade', () => {
  const html = '<p>Revenue rose <strong>12%</strong> in Q3</p><pre><code>let x = 1</code></pre>';

  it('wraps new words, staggered, and leaves code and the text itself alone', () => {
    const root = block(html);
    applyWordFade(root, new WordFade(), 0, 0);
    expect(delays(root)).toEqual([
      ['Revenue', '0ms'],
      ['rose', '30ms'],
      ['12%', '60ms'],
      ['in', '90ms'],
      ['Q3', '120ms'],
    ]);
    expect(root.textContent).toBe(block(html).textContent);
    expect(root.querySelector('pre')!.innerHTML).toBe('<code>let x = 1</code>');
  });

  it('resumes running fades in fresh markup and leaves finished words plain', () => {
    const fade = new WordFade();
    applyWordFade(block('<p>Revenue rose</p>'), fade, 0, 0);
    // The next frame's markup: the first word is done, the second is half way, one word is new.
    const root = block('<p>Revenue rose sharply</p>');
    applyWordFade(root, fade, 0, WORD_FADE_MS + 10);
    expect(delays(root)).toEqual([
      ['rose', '-200ms'],
      ['sharply', '0ms'],
    ]);
    expect(root.querySelector('p')!.firstChild!.textContent).toBe('Revenue ');
  });

  it('does nothing once every word has faded', () => {
    const fade = new WordFade();
    applyWordFade(block(html), fade, 0, 0);
    const root = block(html);
    applyWordFade(root, fade, 0, 10_000);
    expect(root.innerHTML).toBe(html);
  });
});
