#!/usr/bin/env bash
# Cold start, in one hyperfine run: launch -> the interface's load event, and launch -> the first
# interactive screen (the welcome screen's button visible and enabled, reported by the page), each
# against launch -> load of the same shell on an empty page. Prints the medians and both ratios.
# Usage: bench/shell/cold_start.sh [build-dir] [runs]
set -euo pipefail
runs=${2:-15}
source "$(dirname "$0")/common.sh"
# The exit switches are test hooks: the shell honours them only with --automation.
shown='[data-testid=welcome-screen] button.veko-auth__submit'

hyperfine --warmup 2 --runs "$runs" --export-json "$work/result.json" \
  -n load "VEKO_EXIT_AFTER_LOAD=1 $app --automation" \
  -n first-screen "VEKO_EXIT_WHEN_SHOWN='$shown' $app --automation" \
  -n empty-page "VEKO_EXIT_AFTER_LOAD=1 VEKO_BLANK_PAGE=1 $app --automation" >&2
node -e '
const r = require(process.argv[1]).results;
const m = Object.fromEntries(r.map((x) => [x.command, x.median * 1000]));
const e = m["empty-page"];
console.log(`cold start median: load ${m.load.toFixed(1)} ms, first screen ${m["first-screen"].toFixed(1)} ms, empty page ${e.toFixed(1)} ms`);
console.log(`ratios to the empty page: load ${(m.load / e).toFixed(2)}, first screen ${(m["first-screen"] / e).toFixed(2)}`);
' "$work/result.json"
