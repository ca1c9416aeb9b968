// @vitest-environment jsdom
// However an answer is cut into events, its finished rendering is the whole text rendered at once.
import { describe, expect, it } from 'vitest';
import { IncrementalMarkdown, renderMarkdown } from './markdown';

const CORPUS: Record<string, string> = {
  'reference links defined later': 'See [the filing][f] and [Docs].\n\nMore text with [f][] too.\n\n[f]: https://example.com/f "Filing"\n[docs]: https://example.com/d\n',
  'a definition that grows after use': 'Read [this][r].\n\nNext.\n\n[r]: https://example.com/a-long-path\n',
  'loose ordered list': '1. First point\n\n2. Second point\n\n3. Third point\n\nAfter.\n',
  'loose bullets with continuation': '- a\n\n- b\n\n  continued b\n\n- c\n',
  'setext headings': 'Title\n=====\n\nSub\n---\n\nText\nunder\n-\n',
  'lazy continuation lines': '> quoted line\nlazy continuation\n\n- item\nlazy item text\n\nEnd\n',
  'fenced code opening mid-stream': 'Intro text\n```python\nx = 1\n\n# not a heading\n```\nAfter code\n\n~~~\ntilde\n~~~\n',
  footnotes: 'Claim[^1] and more[^2].\n\n[^1]: First note.\n[^2]: https://example.com/n\n',
  'emphasis that looks like a rule': 'x\n**bold** text\n\n***\n\nend ~~old~~\n',
  'table after a paragraph': 'Intro\n\n| A | B |\n|---|--:|\n| 1 | 2 |\n| 3 | 4 |\n\nafter\n',
  'mixed blocks': '# H #\n\npara with `code` and **bold**  \nhard break\n\n1) one\n2) two\n\n---\n\n> q\n> > nested\n\n<div>\nraw html\n</div>\n\n* star\n+ plus\n',
  'line feeds with carriage returns': 'One\r\n\r\n1. a\r\n\r\n2. b\r\n',
  'table whose delimiter row comes later': 'Name | Price\n--- | ---:\nAAPL | 190\n\nDone\n',
  'nested list with code and a loose inner list': '- item\n\n  ```js\n  x()\n  ```\n\n  1. inner\n\n  2. inner two\n- last\n',
  'comment block and indented code': 'Para\n\n<!-- note\n\nstill comment -->\n\n    code line\n\n    more code\n\nText\n',
  'definition with its title on the next line': '[x] and [y]\n\n[x]: https://example.com/x\n  "Title"\n[y]: <https://example.com/y>\n',
};

function streamed(doc: string, cuts: number[]): string {
  const inc = new IncrementalMarkdown();
  for (const c of cuts) inc.update(doc.slice(0, c), true);
  return inc.update(doc, false).map((b) => b.html).join('');
}

// A small fixed-seed generator, so a failure names the same cuts every run.
function randomCuts(length: number, seed: number): number[] {
  let x = seed;
  const next = () => ((x = (Math.imul(x, 1103515245) + 12345) >>> 0) % 1000) / 1000;
  const cuts: number[] = [];
  for (let at = 0; at < length; ) {
    at = Math.min(length, at + 1 + Math.floor(next() * 9));
    cuts.push(at);
  }
  return cuts;
}

describe('a streamed answer, once finished', () => {
  it.each(Object.entries(CORPUS))('equals the whole rendering: %s', (_name, doc) => {
    const whole = renderMarkdown(doc);
    const wrongCuts = [];
    for (let k = 1; k < doc.length; k++) if (streamed(doc, [k]) !== whole) wrongCuts.push(k);
    expect(wrongCuts).toEqual([]);
    expect(streamed(doc, Array.from({ length: doc.length }, (_, i) => i + 1))).toBe(whole);
    for (const seed of [1, 2, 3]) expect(streamed(doc, randomCuts(doc.length, seed))).toBe(whole);
  }, 60_000);
});
