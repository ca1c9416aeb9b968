#!/usr/bin/env bash
# Builds the C++ unit tests with AddressSanitizer and UBSan in a tree of their own and runs them.
# Only suites that need neither the web view nor the interface build, so the tree stays small.
# Usage: sanitize.sh <source dir> <build tree>
set -euo pipefail
src=$1
tree=$2
start=$SECONDS

cmake -S "$src" -B "$tree" -G Ninja -Wno-dev -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" \
  -DVEKO_SANITIZE=ON -DVEKO_BUILD_BENCH=OFF >"$tree.configure.log" 2>&1 || { cat "$tree.configure.log"; exit 1; }
cmake --build "$tree" -j 2 --target veko_shell_components_tests veko_updater_tests veko_shell_nav_tests
echo "sanitizer build: $((SECONDS - start)) s"

export ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1

run_start=$SECONDS
pids=()
logs=()
run() {
  local log=$tree/$(basename "$1").sanitize.log
  logs+=("$log")
  "$@" >"$log" 2>&1 &
  pids+=($!)
}
run "$tree/shell/components/veko_shell_components_tests"
run "$tree/shell/updater/veko_updater_tests"
# GTK keeps allocations for the life of the process; leaks there are not ours. Addresses and
# undefined behaviour are still checked.
ASAN_OPTIONS=${ASAN_OPTIONS/detect_leaks=1/detect_leaks=0} run "$tree/shell/tests/veko_shell_nav_tests"
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    status=1
    cat "${logs[$i]}"
  else
    tail -n 3 "${logs[$i]}"
  fi
done
echo "sanitizer run: $((SECONDS - run_start)) s, all: $((SECONDS - start)) s"
exit $status
