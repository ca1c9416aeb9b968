// @vitest-environment jsdom
import { describe, expect, it } from 'vitest';
import { closeDanglingMarkers, IncrementalMarkdown, renderMarkdown } from './markdown';
import { isSafeLink, sanitizeHtml } from './sanitize';

const ANSWER = [
  '# NVDA vs AMD',
  '',
  'Some **bold** text, ~~old~~ and `code`, see https://example.com/x.',
  '',
  '| Metric | NVDA | AMD |',
  '|:--|--:|--:|',
  '| P/E | 55 | 40 |',
  '| Growth | 80% | 20% |',
  '',
  '- [x] done item',
  '- [ ] open item',
  '',
  '1. first',
  '2. second',
  '',
  '```python',
  'def f(x):',
  '    return x < 2 and "<b>"',
  '```',
  '',
  '> quoted',
  '',
  'Closing paragraph.',
].join('\n');

describe('Markdown', () => {
  it('renders the GitHub extensions', () => {
    const html = renderMarkdown(ANSWER);
    expect(html).toContain('<div class="md-table" tabindex="0"><table>');
    expect(html).toContain('<td align="right">55</td>');
    expect(html).toContain('<del>old</del>');
    expect(html).toContain('<input checked="" disabled="" type="checkbox"> done item');
    expect(html).toContain('<a href="https://example.com/x" rel="noopener noreferrer">');
    expect(html).toContain('<code class="language-python">def f(x):\n    return x &lt; 2 and "&lt;b&gt;"</code>');
  });

  it('streamed in 4-character pieces gives the same blocks as the whole text', () => {
    const inc = new IncrementalMarkdown();
    let frozenSeen = 0;
    for (let n = 4; n < ANSWER.length + 4; n += 4) {
      const blocks = inc.update(ANSWER.slice(0, n), true);
      const finals = blocks.filter((b) => b.final);
      // Finished blocks never change once kept.
      expect(finals.length).toBeGreaterThanOrEqual(frozenSeen);
      frozenSeen = finals.length;
    }
    const done = inc.update(ANSWER, false);
    expect(done.every((b) => b.final)).toBe(true);
    expect(done.map((b) => b.html).join('')).toBe(renderMarkdown(ANSWER));
    expect(done.length).toBeGreaterThan(6);
  });

  it('starts over when the text is replaced by something else', () => {
    const inc = new IncrementalMarkdown();
    inc.update('# One\n\npara\n\nmore', true);
    expect(inc.update('Other text', false).map((b) => b.html).join('')).toBe(renderMarkdown('Other text'));
  });

  it.each([
    ['Some **bol', 'Some **bol**'],
    ['Use `npm i', 'Use `npm i`'],
    ['a ~~b', 'a ~~b~~'],
    ['```js\nconst a = `x', '```js\nconst a = `x'],
    ['**done** and more', '**done** and more'],
  ])('closes dangling markers in %j', (tail, want) => {
    expect(closeDanglingMarkers(tail)).toBe(want);
  });
});

describe('sanitiser', () => {
  it.each([
    ['<img src=x onerror="alert(1)">', /onerror|<img src="x"/],
    ['<script>alert(1)</script>ok', /script|alert/],
    ['[a](javascript:alert(1))', /javascript/i],
    ['[a](JaVaScRiPt:alert(1))', /javascript/i],
    ['<a href="java\tscript:alert(1)">x</a>', /href/],
    ['[a](data:text/html;base64,PHNjcmlwdD4=)', /data:/],
    ['<svg onload="alert(1)"><circle/></svg>', /svg|onload/],
    ['<math><mi>x</mi></math>', /<math/],
    ['<details ontoggle="alert(1)" open><summary>s</summary></details>', /ontoggle/],
    ['<p style="position:fixed">x</p>', /style/],
    ['<form action="https://evil"><button formaction="x">b</button></form>', /form|button/],
    ['<iframe src="https://evil"></iframe>', /iframe/],
    ['<input type="text" value="x">', /<input/],
    ['<a href="https://ok" onclick="steal()">x</a>', /onclick/],
    ['<p class="app-root">x</p>', /class/],
    ['<object data="x"></object><embed src="x"><meta http-equiv="refresh"><link rel="stylesheet"><base href="https://evil">', /object|embed|meta|link|base/],
    ['<img src="http://tracker.example/p.png">', /src=/],
  ])('removes the danger in %s', (input, bad) => {
    expect(renderMarkdown(input)).not.toMatch(bad);
  });

  it('keeps the content of dropped elements and the safe parts', () => {
    expect(sanitizeHtml('<form><b>kept</b> text</form>')).toBe('kept text');
    expect(renderMarkdown('[m](mailto:a@b.c)')).toContain('href="mailto:a@b.c"');
    expect(sanitizeHtml('<code class="language-ts evil">x</code>')).toBe('<code class="language-ts">x</code>');
  });

  // The config's backend is http://127.0.0.1:3001 and https://api.veko.example, the maker veko.example.
  it.each([
    ['![chart](https://cdn.veko.example/c.png)', '<img src="https://cdn.veko.example/c.png" alt="chart">'],
    ['![c](https://veko.example/c.png)', '<img src="https://veko.example/c.png" alt="c">'],
    ['![c](https://api.veko.example/files/c.png)', '<img src="https://api.veko.example/files/c.png" alt="c">'],
    ['![c](http://127.0.0.1:3001/files/c.png)', '<img src="http://127.0.0.1:3001/files/c.png" alt="c">'],
    ['![c](data:image/png;base64,iVBORw0KGgo=)', '<img src="data:image/png;base64,iVBORw0KGgo=" alt="c">'],
    ['![Revenue chart](https://img.example/c.png?u=me)', '<a href="https://img.example/c.png?u=me" rel="noopener noreferrer">Revenue chart</a>'],
    ['![](https://img.example/c.png)', '<a href="https://img.example/c.png" rel="noopener noreferrer">https://img.example/c.png</a>'],
    ['![c](http://veko.example/c.png)', '<a href="http://veko.example/c.png" rel="noopener noreferrer">c</a>'],
    ['![c](https://evilveko.example/c.png)', '<a href="https://evilveko.example/c.png" rel="noopener noreferrer">c</a>'],
    ['![c](https://veko.example.evil.com/c.png)', '<a href="https://veko.example.evil.com/c.png" rel="noopener noreferrer">c</a>'],
    ['![c](https://veko.example:8443/c.png)', '<a href="https://veko.example:8443/c.png" rel="noopener noreferrer">c</a>'],
    ['![c](http://127.0.0.1:3002/c.png)', '<a href="http://127.0.0.1:3002/c.png" rel="noopener noreferrer">c</a>'],
    ['<img alt="pixel" src="https://tracker.example/p.png?d=secret">', '<a href="https://tracker.example/p.png?d=secret" rel="noopener noreferrer">pixel</a>'],
    ['[![logo](https://img.example/l.png)](https://example.com)', '<a href="https://example.com" rel="noopener noreferrer">logo</a>'],
    ['![c](javascript:alert(1))', '<p>c</p>'],
  ])('an image %s loads only from the backend or the maker', (md, want) => {
    expect(renderMarkdown(md).trim()).toContain(want);
  });

  it.each([
    ['https://a.b', true],
    ['mailto:x@y.z', true],
    [' javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['vbscript:x', false],
  ])('isSafeLink %s', (href, want) => {
    expect(isSafeLink(href)).toBe(want);
  });
});

describe('kept pages', () => {
  it('hands out full pages as the same arrays while the text grows', () => {
    const inc = new IncrementalMarkdown();
    const para = (i: number) => `Paragraph ${i}.\n\n`;
    let text = '';
    for (let i = 0; i < 80; i++) text += para(i);
    inc.update(text, true);
    const first = inc.pages();
    expect(first.length).toBe(3);
    // The newest two blocks may still change what they are; the ones before are kept.
    inc.update(`${text}More text\n\nAnd more`, true);
    const second = inc.pages();
    expect(second[0]).toBe(first[0]);
    expect(second[1]).toBe(first[1]);
    expect(second.flat().length).toBe(80);
  });
});
