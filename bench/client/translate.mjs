// Text lookup cost: `translate` (language check, dotted walk, parameter substitution) against a
// baseline of one prepared flat map per language, over every key of the tables. Prints the
// median time per lookup of each and their ratio. Run: node bench/client/translate.mjs [--runs N]
import { build } from '../../client/node_modules/esbuild/lib/main.js';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const i = process.argv.indexOf('--runs');
const RUNS = i > 0 ? Number(process.argv[i + 1]) : 9;
const ROUNDS = 200;

const out = await mkdtemp(join(tmpdir(), 'veko-bench-i18n-'));
const bundle = join(out, 'i18n.mjs');
await build({
  stdin: {
    contents: "export { translate } from './core/i18n/translate'; export { tables } from './core/i18n/tables';",
    resolveDir: resolve(here, '../../client'),
    loader: 'ts',
  },
  bundle: true,
  format: 'esm',
  platform: 'node',
  outfile: bundle,
  logLevel: 'error',
  loader: { '.json': 'json' },
});
const { translate, tables } = await import(pathToFileURL(bundle).href);
await rm(out, { recursive: true, force: true });

const keys = [];
(function walk(node, prefix) {
  for (const [k, v] of Object.entries(node)) typeof v === 'string' ? keys.push(prefix + k) : walk(v, `${prefix}${k}.`);
})(tables.en, '');

const flat = new Map(keys.map((k) => [k, k.split('.').reduce((n, p) => n[p], tables.en)]));
const baseline = (k, params) => {
  const t = flat.get(k) ?? k;
  return params ? t.replace(/\{(\w+)\}/g, (w, n) => (n in params ? String(params[n]) : w)) : t;
};

function median(fn) {
  const times = [];
  let sink = 0;
  for (let r = 0; r < RUNS; r++) {
    const t0 = process.hrtime.bigint();
    for (let j = 0; j < ROUNDS; j++) for (const k of keys) sink += fn(k, { name: 'x' }).length;
    times.push(Number(process.hrtime.bigint() - t0) / (ROUNDS * keys.length));
    if (sink < 0) console.log(sink);
  }
  times.sort((a, b) => a - b);
  return times[Math.floor(times.length / 2)];
}

median(translate); // warm-up
const tr = median(translate);
const base = median(baseline);
console.log(`keys: ${keys.length}, lookups per run: ${ROUNDS * keys.length}`);
console.log(`translate        median ${tr.toFixed(0)} ns/lookup`);
console.log(`flat-map baseline median ${base.toFixed(0)} ns/lookup`);
console.log(`ratio translate/baseline: ${(tr / base).toFixed(2)}`);
