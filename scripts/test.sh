#!/usr/bin/env bash
# Runs every suite: the interface's lint and boundary checks, then C++ unit and HTTP tests,
# interface unit tests, browser tests and the desktop end-to-end tests (those registered with
# CTest). Needs no display: Xvfb is used.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEKO_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
# The interface's lint and its layer boundaries, once, before anything is built.
(cd "$root/client" && npm run -s lint && npm run -s depcheck)
"$root/scripts/build.sh"
cd "$build"
# Two at a time on two cores; VEKO_TEST_JOBS changes it (three at a time measured no faster from a
# fresh clone: the suite is bound by processor time, not by waiting).
jobs=${VEKO_TEST_JOBS:-2}
if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1600x1000x24 -nolisten tcp" ctest --output-on-failure -j"$jobs" "$@"
fi
exec ctest --output-on-failure -j"$jobs" "$@"
