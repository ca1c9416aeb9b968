#!/usr/bin/env bash
# Installs what is missing, builds, starts the development backend and opens the app.
# Without a display the app runs under Xvfb and a screenshot is saved.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${VEKO_BUILD_DIR:-$root/build}
"$root/scripts/setup.sh"
"$root/scripts/build.sh"

pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT

if [ -x "$build/devserver/veko-devserver" ]; then
  if ! curl -fs http://127.0.0.1:3001/health >/dev/null 2>&1; then
    "$build/devserver/veko-devserver" --port 3001 &
    pids+=($!)
    for _ in $(seq 50); do curl -fs http://127.0.0.1:3001/health >/dev/null 2>&1 && break; sleep 0.1; done
  fi
fi

app="$build/shell/veko-terminal"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  "$app"
  exit $?
fi

shot=${VEKO_SCREENSHOT:-$build/screenshot.png}
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
pids+=($!)
sleep 1
DISPLAY=$display "$app" &
pids+=($!)
sleep "${VEKO_SCREENSHOT_DELAY:-15}"
DISPLAY=$display import -window root "$shot"
echo "screenshot: $shot"
