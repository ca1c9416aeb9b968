// The default dashboard in Chromium, against a naive store measured in the same run: time to the
// first full paint, the cost of one 15-second price update (scripting and layout ms from the
// page's performance metrics, and how many components re-render), and the heap over 30 minutes
// of polling driven by a fake clock. "naive" replaces the whole record on every refresh; the
// market is either open (every quote moves each tick) or quiet (only crypto moves).
// Run: node bench/client/dashboard.mjs [--runs N] [--minutes N]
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
const RUNS = arg('--runs', 1);
const MINUTES = arg('--minutes', 30);
const PRICE_MS = 15_000;
const TICKS = (MINUTES * 60_000) / PRICE_MS;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};

const out = await mkdtemp(join(tmpdir(), 'veko-bench-dashboard-'));
await build({
  entryPoints: [resolve(here, 'dashboard/entry.tsx')],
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
  loader: { '.css': 'css', '.svg': 'dataurl', '.png': 'dataurl', '.woff2': 'dataurl' },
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

/** One page, one store kind, one market: first paint, every tick's cost, heap every 10 minutes. */
async function session(mode, scenario) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  const html = `<!doctype html><html><head><style>${css}</style></head><body style="margin:0"></body></html>`;
  // Its own origin (the modules use local storage); "veko-render-count" turns the frames' counter on.
  await page.route('http://bench.invalid/**', (route) => route.fulfill({ body: html, contentType: 'text/html' }));
  await page.goto('http://bench.invalid/?veko-render-count');
  await page.addScriptTag({ content: script });
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
  const metrics = async () => Object.fromEntries((await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const heap = async () => {
    await cdp.send('HeapProfiler.collectGarbage');
    return (await cdp.send('Runtime.getHeapUsage')).usedSize;
  };

  const mount0 = await metrics();
  const first = await page.evaluate(([m, s]) => window.bench.mount(m, s), [mode, scenario]);
  const mount1 = await metrics();
  first.script = (mount1.ScriptDuration - mount0.ScriptDuration) * 1000;
  first.layout = (mount1.LayoutDuration - mount0.LayoutDuration + mount1.RecalcStyleDuration - mount0.RecalcStyleDuration) * 1000;
  const heaps = [await heap()];
  const ticks = [];
  for (let i = 1; i <= TICKS; i++) {
    const m0 = await metrics();
    const r = await page.evaluate((ms) => window.bench.advance(ms), PRICE_MS);
    const m1 = await metrics();
    ticks.push({
      ...r,
      script: (m1.ScriptDuration - m0.ScriptDuration) * 1000,
      layout: (m1.LayoutDuration - m0.LayoutDuration + m1.RecalcStyleDuration - m0.RecalcStyleDuration) * 1000,
    });
    if (i % 40 === 0) heaps.push(await heap());
  }
  await page.close();
  if (errors.length) console.error(`${mode}/${scenario} page errors:`, errors.slice(0, 3));
  return { first, ticks, heaps };
}

const f = (x, d = 2) => x.toFixed(d);
const kib = (b) => `${(b / 1024).toFixed(0)} KiB`;

try {
  console.log(`default dashboard, 1600x1000; ${TICKS} price ticks (${MINUTES} simulated minutes) per session, ${RUNS} run(s) each; medians`);
  for (const scenario of ['open', 'quiet']) {
    const rows = {};
    for (const mode of ['shared', 'naive']) {
      const runs = [];
      for (let r = 0; r < RUNS; r++) runs.push(await session(mode, scenario));
      const priceOnly = runs.flatMap((s) => s.ticks.filter((t) => t.prices === 1 && t.overview === 0));
      const withFull = runs.flatMap((s) => s.ticks.filter((t) => t.overview === 1));
      rows[mode] = {
        firstPaint: median(runs.map((s) => s.first.firstPaint)),
        gridAt: median(runs.map((s) => s.first.gridAt)),
        mountScript: median(runs.map((s) => s.first.script)),
        mountLayout: median(runs.map((s) => s.first.layout)),
        widgets: runs[0].first.widgets,
        bodies: runs[0].first.bodies,
        script: median(priceOnly.map((t) => t.script)),
        layout: median(priceOnly.map((t) => t.layout)),
        widgetComponents: median(priceOnly.map((t) => t.widgetComponents)),
        allComponents: median(priceOnly.map((t) => t.allComponents)),
        tapeComponents: median(priceOnly.map((t) => t.tapeComponents)),
        frames: median(priceOnly.map((t) => t.frameRenders)),
        fullScript: median(withFull.map((t) => t.script)),
        fullComponents: median(withFull.map((t) => t.widgetComponents)),
        heap0: median(runs.map((s) => s.heaps[0])),
        heapEnd: median(runs.map((s) => s.heaps[s.heaps.length - 1])),
        heaps: runs[0].heaps,
      };
    }
    const s = rows.shared;
    const n = rows.naive;
    console.log(`\nmarket ${scenario === 'open' ? 'open: every quote moves each tick' : 'quiet: only crypto moves'} (${s.widgets} widgets, ${s.bodies} with a built body)`);
    for (const [name, x] of [['shared', s], ['naive ', n]]) {
      console.log(
        `${name}: first full paint ${f(x.firstPaint, 1)} ms wall (grid at ${f(x.gridAt, 1)} ms; ${f(x.mountScript, 1)} ms script + ${f(x.mountLayout, 1)} ms style/layout); per price tick ${f(x.script)} ms script + ${f(x.layout)} ms style/layout, ` +
          `${x.widgetComponents} components re-render inside widgets (${x.tapeComponents} in the ticker tape, ${x.allComponents} in all, ${x.frames} widget frames); ` +
          `tick with a full refresh ${f(x.fullScript)} ms script, ${x.fullComponents} widget components; ` +
          `heap ${kib(x.heap0)} -> ${kib(x.heapEnd)} after ${MINUTES} min [${x.heaps.map(kib).join(', ')}]`,
      );
    }
    const ratio = (a, b) => (b > 0 ? `${f(a / b, 1)}x` : 'n/a');
    console.log(
      `naive / shared: script ${ratio(n.script, s.script)}, style/layout ${ratio(n.layout, s.layout)}, ` +
        `widget components ${ratio(n.widgetComponents, s.widgetComponents)}, heap growth ${kib(n.heapEnd - n.heap0)} vs ${kib(s.heapEnd - s.heap0)}`,
    );
  }
} finally {
  await browser.close();
}
