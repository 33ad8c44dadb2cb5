#!/usr/bin/env bash
# The browser build's figures (figures.cjs): download sizes, and the start in headless chromium
# on loopback over LOADS cold loads (default 7). Builds what it needs first: the browser program
# and its site (scripts/web-build.sh), the local portal and the browser tools' npm modules (the
# release build). Usage: bench/web/run.sh [LOADS]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
cd "$here"
[ -f build/CMakeCache.txt ] || cmake --preset release >/dev/null
cmake --build build -j4 --target devportal browser_tools >/dev/null
CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-4}" scripts/web-build.sh >/dev/null
PAIRS_BROWSER_TOOLS="$here/build/browser-tools" \
  node "$here/bench/web/figures.cjs" "$here/build/tools/devportal/devportal" \
  "$here/build-web/site" "${1:-7}"
