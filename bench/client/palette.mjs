// The command palette in Chromium: time per keystroke, from the text change to the laid-out
// list, over a scripted typing session, for the palette (indexed, narrowing ranking, capped
// list) against a naive filter (every candidate lower-cased and tested each time, every match
// sorted and drawn), in the same run. The universe is the stand-in's instruments (read from
// devserver/src/market.cpp), padded with made-up ones up to --universe, plus the commands.
// Run: node bench/client/palette.mjs [--runs N] [--universe N]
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
const UNIVERSE = arg('--universe', 10000);
const FRAME_MS = 1000 / 60;
const PHRASES = [
  'nvda', 'apple', 'bank of america', 'micro dev', 'bitcoin', 'eurusd', 'gold', 's&p 500', 'tsla fa',
  'dash', 'energy', 'treasury', 'macro desk', '/sec aapl', '/compare aapl msft', '/alert tsla > 250 breakout', '/ws cry',
];

// The stand-in's instrument table: {"SYMBOL","Full name","Short name","TYPE",...}.
const market = await readFile(resolve(here, '../../devserver/src/market.cpp'), 'utf8');
const real = [...market.matchAll(/\{"([^"]+)","([^"]+)","[^"]*","(STOCK|CRYPTO|FOREX|COMMODITY)"/g)].map(([, symbol, name, type]) => ({
  symbol,
  name,
  type,
}));
const WORDS = ['Global', 'Pacific', 'Atlantic', 'Micro', 'Bank', 'Energy', 'Capital', 'Systems', 'Gold', 'Holdings', 'Apple', 'Nova', 'Delta', 'Bio', 'Tech'];
const universe = [...real];
for (let i = 0; universe.length < UNIVERSE; i++) {
  const name = `${WORDS[i % 15]} ${WORDS[(i * 7 + 3) % 15]} ${['Inc.', 'Corp.', 'plc', 'SA', 'AG'][i % 5]} ${i}`;
  universe.push({ symbol: `Q${i.toString(36).toUpperCase()}`, name, type: 'STOCK' });
}

const out = await mkdtemp(join(tmpdir(), 'veko-bench-palette-'));
await build({
  entryPoints: [resolve(here, 'palette/entry.tsx')],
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

const quantile = (xs, q) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.min(s.length - 1, Math.floor(q * s.length))];
};

const browser = await chromium.launch({
  executablePath: process.env.VEKO_CHROMIUM ?? '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking', '--disable-component-update', '--disable-sync'],
});
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  page.on('pageerror', (e) => console.error('page error:', e.message));
  const html = `<!doctype html><html><head><style>:root{--vk-bg:#09090b;--vk-panel:#111114;--vk-border:#27272a;--vk-text:#e4e4e7;--vk-muted:#a1a1aa;--vk-accent:#3b82f6}${css}</style></head><body></body></html>`;
  await page.route('http://bench.invalid/', (route) => route.fulfill({ body: html, contentType: 'text/html' }));
  await page.goto('http://bench.invalid/');
  await page.addScriptTag({ content: script });
  const fresh = () => ({ keys: [], texts: [], rank: [], rows: 0, perRun: [] });
  const all = { palette: fresh(), naive: fresh() };
  // One warm-up round each, then alternate so both see the same machine load.
  for (let r = 0; r <= RUNS; r++) {
    for (const kind of ['palette', 'naive']) {
      const res = await page.evaluate(([k, u, p]) => window.benchRun(k, u, p), [kind, universe, PHRASES]);
      if (r === 0) continue;
      all[kind].keys.push(...res.keys);
      all[kind].perRun.push(res.keys);
      all[kind].texts.push(...res.texts);
      all[kind].rank.push(...res.rank);
      all[kind].rows = res.rows;
    }
  }
  const f = (x) => x.toFixed(2).padStart(7);
  // Each keystroke's best time over the runs: its own cost, without the other processes that
  // share this machine's cores (the pooled figures include them).
  const best = (k) => k.perRun[0].map((_, i) => Math.min(...k.perRun.map((r) => r[i])));
  const keystrokes = PHRASES.reduce((n, p) => n + p.length, 0);
  console.log(`${universe.length} instruments (${real.length} from the stand-in) + commands and widgets; ${keystrokes} keystrokes x ${RUNS} runs`);
  console.log('           per keystroke, text to laid-out list     same, best of the runs          ranking only');
  for (const kind of ['palette', 'naive']) {
    const k = all[kind];
    const b = best(k);
    console.log(
      `${kind.padEnd(8)}: median ${f(quantile(k.keys, 0.5))}, p95 ${f(quantile(k.keys, 0.95))} ms   median ${f(quantile(b, 0.5))}, p95 ${f(quantile(b, 0.95))} ms   median ${f(quantile(k.rank, 0.5))}, p95 ${f(quantile(k.rank, 0.95))} ms   (up to ${k.rows} rows drawn)`,
    );
  }
  const p = all.palette;
  const n = all.naive;
  const ratio = (a, b, q) => (quantile(a, q) / Math.max(quantile(b, q), 0.1)).toFixed(1);
  console.log(`naive / palette per keystroke: median ${ratio(n.keys, p.keys, 0.5)}x, p95 ${ratio(n.keys, p.keys, 0.95)}x (best of runs: ${ratio(best(n), best(p), 0.5)}x, ${ratio(best(n), best(p), 0.95)}x)`);
  const slowest = p.keys.map((ms, i) => [ms, p.texts[i]]).sort((a, b) => b[0] - a[0]).slice(0, 5);
  console.log(`palette's slowest keystrokes: ${slowest.map(([ms, t]) => `"${t}" ${ms.toFixed(1)} ms`).join(', ')}`);
  const within = (xs) => (quantile(xs, 0.95) <= FRAME_MS ? 'within' : 'OVER');
  console.log(`palette p95 vs one frame (${FRAME_MS.toFixed(1)} ms): pooled ${within(p.keys)}, best of runs ${within(best(p))}; load average ${(await import('node:os')).loadavg()[0].toFixed(1)}`);
} finally {
  await browser.close();
}
