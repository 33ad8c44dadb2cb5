#!/usr/bin/env bash
# Compiles every source the browser build will share with the desktop (engine, toolkit, game,
# menus, program core) with Debian's emscripten, warnings as errors, so that nothing in them stops
# compiling for the web: gaps of its libc++ 13, headers its libraries declare differently, code
# that needs exceptions. Sources of the desktop backend, and those that include it, are left out.
# Installs emscripten when it is missing. Usage: scripts/web-check.sh [BUILD_DIR]
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$here/build-web-check}"

"$here/scripts/install-packages.sh" emscripten node-acorn libstb-dev nlohmann-json3-dev

# The system's include folder breaks emscripten's own libc: only the header-only libraries come
# from it, through a folder of links.
mkdir -p "$out/inc" "$out/obj"
ln -sfn /usr/include/stb "$out/inc/stb"
ln -sfn /usr/include/nlohmann "$out/inc/nlohmann"

cd "$here"
mapfile -t sources < <(git ls-files --cached --others --exclude-standard 'engine/*.cpp' 'engine/*.c' 'toolkit/*.cpp' 'game/*.cpp' \
  'flow/*.cpp' 'app/*.cpp' | grep -v '^engine/backend/desktop/' |
  while read -r f; do grep -q '"engine/backend/desktop/' "$f" || echo "$f"; done)

export WEB_CHECK_OUT="$out"
printf '%s\n' "${sources[@]}" | xargs -P "$(nproc)" -I{} sh -c '
  f="$1"
  case "$f" in
    *.c) cc=emcc; std=-std=c11 ;;
    *) cc=em++; std="-std=c++20 -Wno-deprecated-experimental-coroutine" ;;
  esac
  o="$WEB_CHECK_OUT/obj/$(echo "$f" | tr / _).o"
  $cc $std -fno-exceptions -Wall -Wextra -Werror -I. -isystem "$WEB_CHECK_OUT/inc" -c "$f" -o "$o" ||
    { echo "web-check: $f does not compile for the web" >&2; exit 255; }
' sh {}
echo "web-check: ${#sources[@]} sources compile for the web"
