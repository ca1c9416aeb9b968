// Interface bundle sizes: the entry chunk, what the entry document preloads, and everything
// else (lazy chunks), raw and Brotli-compressed as the embedder stores them.
// Run: node bench/client/bundle-size.mjs [dist dir]   (default: $VEKO_CLIENT_DIST or build/client-dist)
import { readFileSync, readdirSync, statSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { brotliCompressSync, constants } from 'node:zlib';

const dist = resolve(process.argv[2] ?? process.env.VEKO_CLIENT_DIST ?? 'build/client-dist');
const html = readFileSync(join(dist, 'index.html'), 'utf8');

const attr = (tag, name) => new RegExp(`${name}="([^"]+)"`).exec(tag)?.[1];
const tags = html.match(/<(script|link)\b[^>]*>/g) ?? [];
const entry = tags.filter((t) => t.startsWith('<script') && /type="module"/.test(t)).map((t) => attr(t, 'src'));
const preloads = tags.filter((t) => /rel="(modulepreload|stylesheet)"/.test(t)).map((t) => attr(t, 'href'));

function sizes(rel) {
  const bytes = readFileSync(join(dist, rel.replace(/^\//, '')));
  const br = brotliCompressSync(bytes, { params: { [constants.BROTLI_PARAM_QUALITY]: 11 } });
  return { raw: bytes.length, brotli: br.length };
}

function walk(dir, base = '') {
  return readdirSync(dir).flatMap((n) => {
    const p = join(dir, n);
    return statSync(p).isDirectory() ? walk(p, `${base}${n}/`) : [`${base}${n}`];
  });
}

const kb = (n) => (n / 1024).toFixed(1);
const rows = [];
const total = { raw: 0, brotli: 0 };
const startup = new Set(['index.html', ...entry, ...preloads].map((f) => f.replace(/^\//, '')));
for (const f of ['index.html', ...entry, ...preloads]) {
  const s = sizes(f);
  total.raw += s.raw;
  total.brotli += s.brotli;
  rows.push({ file: f, role: f === 'index.html' ? 'document' : entry.includes(f) ? 'entry chunk' : 'preload', 'raw KiB': kb(s.raw), 'brotli KiB': kb(s.brotli) });
}
rows.push({ file: '(loaded at start)', role: 'total', 'raw KiB': kb(total.raw), 'brotli KiB': kb(total.brotli) });
const lazy = { raw: 0, brotli: 0, n: 0 };
for (const f of walk(dist).filter((f) => /\.(js|css)$/.test(f) && !startup.has(f))) {
  const s = sizes(f);
  lazy.raw += s.raw;
  lazy.brotli += s.brotli;
  lazy.n++;
}
rows.push({ file: `(${lazy.n} lazy chunks)`, role: 'on demand', 'raw KiB': kb(lazy.raw), 'brotli KiB': kb(lazy.brotli) });
console.log(`Interface bundle in ${dist}`);
console.table(rows);
