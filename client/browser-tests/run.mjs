// Runs every browser test file (browser-tests/*/*.e2e.mjs) one after the other.
import { spawnSync } from 'node:child_process';
import { readdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
let failed = 0;
for (const dir of readdirSync(here, { withFileTypes: true }).filter((d) => d.isDirectory())) {
  for (const f of readdirSync(join(here, dir.name)).filter((n) => n.endsWith('.e2e.mjs'))) {
    console.log(`# ${dir.name}/${f}`);
    const r = spawnSync(process.execPath, [join(here, dir.name, f)], { stdio: 'inherit' });
    if (r.status !== 0) failed++;
  }
}
process.exit(failed ? 1 : 0);
