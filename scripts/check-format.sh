#!/usr/bin/env bash
# Fails when a C++ file of shell/, tools/, devserver/ or bench/ is not laid out as the root
# .clang-format says, naming the lines. With --fix, rewrites those files instead.
# CLANG_FORMAT picks the binary; scripts/setup.sh installs Debian's, which the tree follows.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

fix=0
case "${1:-}" in
  --fix) fix=1 ;;
  "") ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac

clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
  echo "[check-format] $clang_format not found; scripts/setup.sh installs it" >&2
  exit 1
fi

dirs=(shell tools devserver bench)
is_cpp='\.(cpp|cc|cxx|h|hh|hpp)$'
files=()
# The tracked files when this is a checkout; a tree without git (or not tracked by the
# enclosing one) is walked instead, so the check never passes for want of files.
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  while IFS= read -r -d '' f; do
    [[ $f =~ $is_cpp && -f $f ]] && files+=("$f")
  done < <(git ls-files -z -- "${dirs[@]}")
fi
if ((${#files[@]} == 0)); then
  while IFS= read -r -d '' f; do
    [[ $f =~ $is_cpp ]] && files+=("$f")
  done < <(find "${dirs[@]}" -type f -not -path '*/node_modules/*' -print0)
fi
if ((${#files[@]} == 0)); then
  echo "[check-format] no C++ files found under ${dirs[*]}" >&2
  exit 1
fi

if ((fix)); then
  printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" -i --style=file
  echo "[check-format] formatted ${#files[@]} files"
  exit 0
fi

if ! printf '%s\0' "${files[@]}" | xargs -0 "$clang_format" --dry-run -Werror --style=file; then
  echo "[check-format] the files above differ from .clang-format ($("$clang_format" --version));" \
    "scripts/check-format.sh --fix rewrites them" >&2
  exit 1
fi
echo "[check-format] ${#files[@]} files follow .clang-format"
