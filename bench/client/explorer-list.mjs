// The Explorer's watchlist with a 500-symbol list filed in a 200-folder tree, in Chromium:
// time to the first drawn list and time per search keystroke (each redraws the sidebar), the
// virtualised list against drawing every row, measured in the same run.
// Run: node bench/client/explorer-list.mjs [--runs N] [--symbols N] [--folders N]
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
const RUNS = arg('--runs', 5);
const SYMBOLS = arg('--symbols', 500);
const FOLDERS = arg('--folders', 200);
const TYPED = 'nvidia corp';

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const out = await mkdtemp(join(tmpdir(), 'veko-bench-explorer-'));
await build({
  entryPoints: [resolve(here, 'explorer-list/entry.tsx')],
  bundle: true,
  format: 'iife',
  outdir: out,
  jsx: 'automatic',
  minify: true,
  define: {
    'process.env.NODE_ENV': '"production"',
    'import.meta.env.MODE': '"production"',
    'import.meta.env.DEV': 'false',
    'import.meta.env.PROD': 'true',
  },
  loader: { '.css': 'css' },
  logLevel: 'error',
  nodePaths: [resolve(here, '../../client/node_modules')],
});
const script = await readFile(join(out, 'entry.js'), 'utf8');
const css = await readFile(join(out, 'entry.css'), 'utf8').catch(() => '');
await rm(out, { recursive: true, force: true });

const browser = await chromium.launch({
  executablePath: process.env.VEKO_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  // A page of its own origin: the interface's modules use local storage.
  const html = `<!doctype html><html><head><style>${css}</style></head><body></body></html>`;
  await page.route('http://bench.invalid/', (route) => route.fulfill({ body: html, contentType: 'text/html' }));
  await page.goto('http://bench.invalid/');
  await page.addScriptTag({ content: script });
  const results = { virtual: [], naive: [] };
  for (let r = 0; r < RUNS; r++) {
    for (const kind of ['virtual', 'naive']) {
      results[kind].push(await page.evaluate(([v, t, s, f]) => window.benchRun(v, t, s, f), [kind === 'virtual', TYPED, SYMBOLS, FOLDERS]));
    }
  }
  const summary = (kind) => ({
    first: median(results[kind].map((x) => x.first)),
    key: median(results[kind].map((x) => median(x.keys))),
    rows: results[kind][0].rows,
  });
  const v = summary('virtual');
  const n = summary('naive');
  const f = (x) => x.toFixed(2);
  console.log(`${SYMBOLS} symbols, ${FOLDERS} folders (all expanded); medians of ${RUNS} runs, "${TYPED}" typed one key at a time`);
  console.log(`virtualised : first list ${f(v.first)} ms, ${f(v.key)} ms per keystroke, ${v.rows} rows in the page`);
  console.log(`every row   : first list ${f(n.first)} ms, ${f(n.key)} ms per keystroke, ${n.rows} rows in the page`);
  console.log(`every row / virtualised: first list ${(n.first / v.first).toFixed(1)}x, per keystroke ${(n.key / v.key).toFixed(1)}x`);
} finally {
  await browser.close();
}
