// Stream parsing throughput: the interface's incremental parser against a naive parser that
// appends every chunk to one buffer and splits the whole buffer again, on 1 MB and 20 MB
// streams fed in small chunks. Prints medians, MB/s and the 20 MB / 1 MB time ratio (linear
// work gives about 20). Run: node bench/client/sse-throughput.mjs [--runs N] [--chunk BYTES]
import { build } from '../../client/node_modules/esbuild/lib/main.js';
import { mkdtemp, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const arg = (name, dflt) => {
  const i = process.argv.indexOf(name);
  return i > 0 ? Number(process.argv[i + 1]) : dflt;
};
const RUNS = arg('--runs', 5);
const CHUNK = arg('--chunk', 256);

const out = await mkdtemp(join(tmpdir(), 'veko-bench-sse-'));
const bundle = join(out, 'sse.mjs');
await build({ entryPoints: [resolve(here, '../../client/core/api/sse.ts')], bundle: true, format: 'esm', outfile: bundle, logLevel: 'error' });
const { SseParser, eventsFromBlock } = await import(pathToFileURL(bundle).href);
await rm(out, { recursive: true, force: true });

/** The pattern the incremental parser replaces: keep one buffer, split all of it per chunk. */
function naiveParse(chunks, emit) {
  const decoder = new TextDecoder();
  let buffer = '';
  for (const c of chunks) {
    buffer += decoder.decode(c, { stream: true });
    const parts = buffer.split('\n\n');
    buffer = parts.pop();
    for (const p of parts) for (const e of eventsFromBlock(p)) emit(e);
  }
}

function incrementalParse(chunks, emit) {
  const p = new SseParser(emit);
  for (const c of chunks) p.pushBytes(c);
  p.end();
}

const enc = new TextEncoder();
const WORKLOADS = {
  // Typical chat answer: many short text events with multi-byte characters.
  'short text events': () => `data: ${JSON.stringify({ content: 'Revenue grew 12% – margins held at 41.3% 📈 ' })}\n\n`,
  // Tool output: large chart payloads, each spanning hundreds of chunks.
  'large chart events': () =>
    `data: ${JSON.stringify({ chartData: { series: Array.from({ length: 4000 }, (_, i) => [i, Math.sin(i) * 100]) } })}\n\n`,
};

function makeStream(block, bytes) {
  const one = enc.encode(block());
  const n = Math.max(1, Math.round(bytes / one.length));
  const all = new Uint8Array(one.length * n);
  for (let i = 0; i < n; i++) all.set(one, i * one.length);
  const chunks = [];
  for (let i = 0; i < all.length; i += CHUNK) chunks.push(all.subarray(i, i + CHUNK));
  return { chunks, bytes: all.length };
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

function time(parse, chunks) {
  let events = 0;
  const t0 = performance.now();
  parse(chunks, () => events++);
  return { ms: performance.now() - t0, events };
}

const ORDER = [['naive', naiveParse], ['incremental', incrementalParse]];
// Warm both parsers up on every workload so that JIT compilation favours neither.
for (const block of Object.values(WORKLOADS)) {
  const { chunks } = makeStream(block, 1024 * 1024);
  for (const [, parse] of ORDER) for (let i = 0; i < 2; i++) time(parse, chunks);
}
const rows = [];
for (const [name, block] of Object.entries(WORKLOADS)) {
  const result = {};
  for (const mb of [1, 20]) {
    const { chunks, bytes } = makeStream(block, mb * 1024 * 1024);
    for (const [label, parse] of ORDER) {
      const runs = [];
      let events = 0;
      for (let r = 0; r < RUNS; r++) {
        const t = time(parse, chunks);
        runs.push(t.ms);
        events = t.events;
      }
      const ms = median(runs);
      result[`${label}-${mb}`] = ms;
      rows.push({ workload: name, size: `${mb} MB`, parser: label, 'median ms': ms.toFixed(1), 'MB/s': (bytes / 1048576 / (ms / 1000)).toFixed(1), events });
    }
  }
  rows.push({
    workload: name,
    size: '20/1 time ratio',
    parser: `incremental ${(result['incremental-20'] / result['incremental-1']).toFixed(1)}x, naive ${(result['naive-20'] / result['naive-1']).toFixed(1)}x`,
    'median ms': '',
    'MB/s': `naive/incremental at 20 MB: ${(result['naive-20'] / result['incremental-20']).toFixed(2)}x`,
    events: '',
  });
}
console.log(`SSE parsing, ${CHUNK}-byte chunks, median of ${RUNS} runs`);
console.table(rows);
