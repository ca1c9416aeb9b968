#!/usr/bin/env bash
# Cold start: launch -> the interface's load event, against the same shell loading an empty
# page, in one hyperfine run. Prints both medians and their ratio.
# Usage: bench/shell/cold_start.sh [build-dir] [runs]
set -euo pipefail
runs=${2:-15}
source "$(dirname "$0")/common.sh"
export VEKO_EXIT_AFTER_LOAD=1

hyperfine --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n interface "$app" -n empty-page "VEKO_BLANK_PAGE=1 $app" >&2
node -e '
const r = require(process.argv[1]).results;
const m = Object.fromEntries(r.map((x) => [x.command, x.median * 1000]));
console.log(`cold start median: interface ${m.interface.toFixed(1)} ms, empty page ${m["empty-page"].toFixed(1)} ms, ratio ${(m.interface / m["empty-page"]).toFixed(2)}`);
' "$work/result.json"
