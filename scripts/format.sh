#!/usr/bin/env bash
# Formats the tree's C and C++ sources with the repository's .clang-format, in place; with
# --check, changes nothing and fails naming each file that differs (./test runs this check).
# Usage: scripts/format.sh [--check] [FILE...]
# Without files: every .h, .hpp, .c, .cc and .cpp of the tree except build folders (build/,
# build-*/), third-party code (third_party/) and npm modules. CLANG_FORMAT names another binary.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
check=0
if [ "${1:-}" = "--check" ]; then
  check=1
  shift
fi
format="${CLANG_FORMAT:-clang-format}"
if ! command -v "$format" >/dev/null 2>&1; then
  echo "format: $format not found (scripts/setup.sh installs clang-format)" >&2
  exit 1
fi

cd "$here"
if [ "$#" -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(find . \( -path ./build -o -path './build-*' -o -path ./third_party \
    -o -name .git -o -name node_modules \) -prune -o -type f \( -name '*.h' -o -name '*.hpp' \
    -o -name '*.c' -o -name '*.cc' -o -name '*.cpp' \) -print | sed 's|^\./||' | LC_ALL=C sort)
fi
[ "${#files[@]}" -gt 0 ] || exit 0

if [ "$check" -eq 0 ]; then
  printf '%s\0' "${files[@]}" | xargs -0 -n 16 -P 4 "$format" -i --style=file
  echo "format: ${#files[@]} files formatted with $("$format" --version)"
  exit 0
fi

# One finding per file is enough to name it; the formatter's own text shows where. One process
# writes the findings, so that they do not interleave.
report="$(printf '%s\0' "${files[@]}" |
  xargs -0 "$format" --dry-run --Werror --ferror-limit=1 --style=file 2>&1)" || true
differ="$(printf '%s\n' "$report" | sed -n 's/^\([^:]*\):[0-9]*:[0-9]*: error: code should be clang-formatted.*/\1/p' |
  LC_ALL=C sort -u)"
if [ -n "$differ" ]; then
  printf '%s\n' "$report"
  echo "format: $(printf '%s\n' "$differ" | wc -l) of ${#files[@]} files differ from .clang-format" \
    "($("$format" --version)); scripts/format.sh formats them" >&2
  exit 1
fi
if [ -n "$report" ]; then
  printf '%s\n' "$report" >&2
  exit 1
fi
echo "format: all ${#files[@]} files follow .clang-format"
