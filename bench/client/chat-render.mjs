// Rendering cost of a long streamed answer in Chromium: a 40,000-character answer (headings,
// lists, two tables, code) streamed in 4-character tokens. Reports the median main-thread time
// per token over the first and the last tenth (also with the fade-in of new words, and with the
// fade-in and a price chart in the answer), and the total against a baseline that
// re-renders the whole Markdown each token, measured in the same run (on every n-th token,
// scaled, as drawing all 10,000 whole-text renders would take most of half an hour).
// Run: node bench/client/chat-render.mjs [--runs N] [--chars N] [--token N]
import { build } from '../../client/node_modules/esbuild/lib/main.js';
import { chromium } from '../../client/node_modules/playwright-core/index.mjs';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const RUNS = arg('--runs', 3);
const CHARS = arg('--chars', 40000);
const TOKEN = arg('--token', 4);
// The baseline draws every n-th token only; its total is scaled by n.
const SAMPLE = arg('--sample', 25);

function section(i) {
  const rows = Array.from({ length: 8 }, (_, r) => `| T${i}-${r} | ${(r * 13.7).toFixed(2)} | ${(r * 1.9).toFixed(1)}% | ${r % 2 ? 'Buy' : 'Hold'} |`).join('\n');
  const table = i % 5 === 0 && i < 10 ? `\n| Ticker | Price | Change | View |\n|:--|--:|--:|:--|\n${rows}\n` : '';
  const code = i === 3 ? '\n```python\nimport pandas as pd\n\ndef returns(prices):\n    return prices.pct_change().dropna()\n\nprint(returns(pd.Series([1, 2, 3])))\n```\n' : '';
  return `## Section ${i}: sector view\n\nRevenue grew **${i + 3}%** year over year while margins held near _${20 + (i % 7)}%_; see [the filing](https://example.com/f/${i}) and \`EV/EBITDA\` notes. Analysts remain split on guidance.\n\n- Point one about demand in segment ${i}\n- Point two with ~~old~~ revised numbers\n- Point three: capex and buybacks\n${table}${code}\n1. First risk: rates\n2. Second risk: supply\n\n> Note ${i}: figures are illustrative.\n\n`;
}

function answer(chars) {
  let text = '# Long answer\n\n';
  for (let i = 0; text.length < chars; i++) text += section(i);
  return text.slice(0, chars);
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const sum = (xs) => xs.reduce((a, b) => a + b, 0);

const out = await mkdtemp(join(tmpdir(), 'veko-bench-chat-'));
const bundle = join(out, 'bench.js');
await build({
  entryPoints: [resolve(here, 'chat-render/entry.tsx')],
  bundle: true,
  format: 'iife',
  outfile: bundle,
  jsx: 'automatic',
  minify: true,
  // The chart's error reporting reads the build mode.
  define: { 'process.env.NODE_ENV': '"production"', 'import.meta.env': '{"MODE":"production","DEV":false,"PROD":true}' },
  logLevel: 'error',
  nodePaths: [resolve(here, '../../client/node_modules')],
});
const script = await readFile(bundle, 'utf8');
// The charts' styles come out beside the script.
const style = await readFile(join(out, 'bench.css'), 'utf8').catch(() => '');
await rm(out, { recursive: true, force: true });

const browser = await chromium.launch({
  executablePath: process.env.VEKO_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  // a fresh profile directory of its own is made for every launch
});
try {
  const page = await browser.newPage();
  page.on('pageerror', (e) => console.error('page error:', e.message));
  await page.setContent('<!doctype html><html><body></body></html>');
  if (style) await page.addStyleTag({ content: style });
  await page.addScriptTag({ content: script });
  const text = answer(CHARS);
  const tenth = (times, last) => {
    const n = Math.max(1, Math.floor(times.length / 10));
    return median(last ? times.slice(-n - 1, -1) : times.slice(0, n));
  };
  const results = { blocks: [], fade: [], chart: [], whole: [] };
  for (let r = 0; r < RUNS; r++) {
    for (const kind of ['blocks', 'fade', 'chart', 'whole']) {
      const every = kind === 'whole' ? SAMPLE : 1;
      const times = await page.evaluate(([k, t, n, e]) => window.benchRun(k, t, n, e), [kind, text, TOKEN, every]);
      results[kind].push({ first: tenth(times, false), last: tenth(times, true), total: sum(times) * every });
    }
  }
  const report = (kind) => {
    const rs = results[kind];
    const first = median(rs.map((x) => x.first));
    const last = median(rs.map((x) => x.last));
    const total = median(rs.map((x) => x.total));
    return { first, last, total };
  };
  const b = report('blocks');
  const fd = report('fade');
  const ch = report('chart');
  const w = report('whole');
  const f = (x) => x.toFixed(3);
  console.log(`answer: ${text.length} characters in ${Math.ceil(text.length / TOKEN)} tokens of ${TOKEN}; medians of ${RUNS} runs`);
  console.log(`block-wise : first tenth ${f(b.first)} ms/token, last tenth ${f(b.last)} ms/token (ratio ${(b.last / b.first).toFixed(2)}), total ${b.total.toFixed(0)} ms`);
  console.log(`block-wise with word fade-in : first tenth ${f(fd.first)} ms/token, last tenth ${f(fd.last)} ms/token (ratio ${(fd.last / fd.first).toFixed(2)}), total ${fd.total.toFixed(0)} ms (${(fd.total / b.total).toFixed(2)}x without fade)`);
  console.log(`block-wise with fade-in and a price chart : first tenth ${f(ch.first)} ms/token, last tenth ${f(ch.last)} ms/token (ratio ${(ch.last / ch.first).toFixed(2)}), total ${ch.total.toFixed(0)} ms`);
  console.log(`per-token cost with a chart / without (fade-in both): first tenth ${(ch.first / fd.first).toFixed(2)}x, last tenth ${(ch.last / fd.last).toFixed(2)}x, total ${(ch.total / fd.total).toFixed(2)}x`);
  console.log(`whole-text (every ${SAMPLE}th token drawn, total scaled) : first tenth ${f(w.first)} ms/token, last tenth ${f(w.last)} ms/token (ratio ${(w.last / w.first).toFixed(2)}), total ${w.total.toFixed(0)} ms`);
  console.log(`total time, whole-text / block-wise: ${(w.total / b.total).toFixed(1)}x (with fade-in ${(w.total / fd.total).toFixed(1)}x)`);
} finally {
  await browser.close();
}
