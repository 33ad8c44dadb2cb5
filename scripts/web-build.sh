#!/usr/bin/env bash
# Builds the browser program with Debian's emscripten (preset `web`): build-web/pairs.js with its
# pairs.wasm and pairs.data, the same sources as the desktop program, warnings as errors under
# CI=true. The content pack it preloads is the release build's (build/content): the pack's tools
# run on this machine, so the release build's content step makes it first when it is missing.
# Installs emscripten when it is missing; quick when nothing changed. Usage: scripts/web-build.sh
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$here"

"$here/scripts/install-packages.sh" emscripten node-acorn libstb-dev nlohmann-json3-dev

if [ ! -f build/content/manifest.json ]; then
  echo "web-build: making the release build's content pack first"
  [ -f build/CMakeCache.txt ] || cmake --preset release >/dev/null
  cmake --build build --target content_pack
fi

extra=()
[ "${CI:-}" = "true" ] && extra+=(-DPAIRS_WERROR=ON)
cmake --preset web "${extra[@]}" >/dev/null
cmake --build --preset web -j "${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
