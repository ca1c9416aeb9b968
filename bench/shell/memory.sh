#!/usr/bin/env bash
# Memory after load: RSS and PSS of the shell and its web processes (smaps_rollup), with the
# interface and with an empty page for comparison; then, when WebKitWebDriver is installed, with
# the default dashboard open (a guest session against the stand-in backend on port 3001, taken
# under /tmp/veko-port-3001.lock) beside the same driven shell on an empty page.
# Usage: bench/shell/memory.sh [build-dir] [settle-seconds]
set -euo pipefail
settle=${2:-6}
source "$(dirname "$0")/common.sh"

tree() { echo "$1"; for c in $(cat /proc/"$1"/task/*/children 2>/dev/null); do tree "$c"; done; }

measure() {
  local label=$1; shift
  # --automation: the empty-page switch is a test hook.
  env "$@" "$app" --automation &
  local pid=$!
  sleep "$settle"
  local rss=0 pss=0 n=0 line
  for p in $(tree "$pid"); do
    [ -r /proc/"$p"/smaps_rollup ] || continue
    line=$(awk '/^Rss:/{r=$2} /^Pss:/{p=$2} END{print r, p}' /proc/"$p"/smaps_rollup)
    rss=$((rss + ${line% *})); pss=$((pss + ${line#* })); n=$((n + 1))
  done
  kill "$pid"; wait "$pid" 2>/dev/null || true
  printf '%-10s processes %d  RSS %6.1f MiB  PSS %6.1f MiB\n' "$label" "$n" "$(echo "$rss/1024" | bc -l)" "$(echo "$pss/1024" | bc -l)"
}

measure interface VEKO_UNUSED=1
measure empty-page VEKO_BLANK_PAGE=1

if [ -x "${VEKO_WEBDRIVER:-/usr/bin/WebKitWebDriver}" ]; then
  VEKO_SHELL_BIN="$app" VEKO_DEVSERVER_BIN="${VEKO_DEVSERVER_BIN:-$build/devserver/veko-devserver}" \
    flock /tmp/veko-port-3001.lock node "$root/bench/shell/dashboard-memory.mjs" "$settle"
fi
