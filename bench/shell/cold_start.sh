#!/usr/bin/env bash
# Cold start: launch -> the interface's load event, and launch -> the first interactive screen
# (the welcome screen's button visible and enabled, reported by the page), each against launch ->
# load of the same shell on an empty page. The three are run in turn, round after round, so a
# machine that slows down or speeds up during the run weighs on all three alike. Prints the
# medians and both ratios.
# Usage: bench/shell/cold_start.sh [build-dir] [rounds]
set -euo pipefail
runs=${2:-15}
source "$(dirname "$0")/common.sh"
# The exit switches are test hooks: the shell honours them only with --automation.
shown='[data-testid=welcome-screen] button.veko-auth__submit'

time_one() {
  local t0 t1
  t0=$(date +%s%N)
  env "$@" "$app" --automation >/dev/null 2>&1
  t1=$(date +%s%N)
  echo $(((t1 - t0) / 1000))
}

run_named() {
  case $1 in
    load) time_one VEKO_EXIT_AFTER_LOAD=1 ;;
    first-screen) time_one "VEKO_EXIT_WHEN_SHOWN=$shown" ;;
    empty-page) time_one VEKO_EXIT_AFTER_LOAD=1 VEKO_BLANK_PAGE=1 ;;
  esac
}
names=(load first-screen empty-page)
# Warm-up: the profile folders and the page cache.
for n in "${names[@]}"; do run_named "$n" >/dev/null; done
for ((i = 0; i < runs; i++)); do
  for n in "${names[@]}"; do echo "$n $(run_named "$n")" >>"$work/times"; done
done
node -e '
const rows = require("fs").readFileSync(process.argv[1], "utf8").trim().split("\n").map((l) => l.split(" "));
const median = (xs) => { const s = [...xs].sort((a, b) => a - b); const m = s.length >> 1; return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2; };
const m = Object.fromEntries(["load", "first-screen", "empty-page"].map((n) => [n, median(rows.filter((r) => r[0] === n).map((r) => Number(r[1]) / 1000))]));
const e = m["empty-page"];
console.log(`cold start median of ${rows.length / 3} rounds: load ${m.load.toFixed(1)} ms, first screen ${m["first-screen"].toFixed(1)} ms, empty page ${e.toFixed(1)} ms`);
console.log(`ratios to the empty page: load ${(m.load / e).toFixed(2)}, first screen ${(m["first-screen"] / e).toFixed(2)}`);
' "$work/times"
