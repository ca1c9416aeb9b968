# Shared set-up of the shell's whole-program benchmarks (sourced): finds the app in the build
# dir ($1), makes a scratch profile, and starts Xvfb when there is no display.
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)
build=${1:-${VEKO_BUILD_DIR:-$root/build}}
app="$build/shell/veko-terminal"
work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

if [ -z "${DISPLAY:-}" ]; then
  display=:$((200 + RANDOM % 200))
  Xvfb "$display" -screen 0 1600x1000x24 -nolisten tcp &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
fi
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache"
