#!/usr/bin/env bash
# Installs what the build needs on a Debian machine (only what is missing), then configures and
# builds a CMake preset. Used by ./play and ./test; safe to run again and quick when nothing changed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
preset="${1:-release}"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libgles-dev libegl-dev libgl1-mesa-dri libopenal-dev libstb-dev
  nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libsqlite3-dev
  libcpp-httplib-dev libssl-dev
  libsecret-1-dev gnome-keyring dbus-daemon
  xvfb xauth fonts-sil-andika fonts-quicksand glslang-tools clang-format
)
# Content tools: the default content pack is made from these at build time.
packages+=(
  librsvg2-bin imagemagick festival festival-czech festvox-czech-krb festvox-czech-dita
  espeak-ng fluidsynth fluid-soundfont-gm sox libsox-fmt-all vorbis-tools
)
# The install and package tests (tests/install): the Debian package's checker, and the
# validators of the desktop entry and the AppStream data.
packages+=(lintian appstream desktop-file-utils)
# The browser build (scripts/web-build.sh), which the test suite builds and runs under node and
# in Debian's chromium (the browser tests' npm module, playwright-core, drives it; never a
# downloaded browser).
packages+=(emscripten node-acorn chromium)
# npm modules of the content pack and the browser tests: a machine may already have node with
# its own npm (not Debian's packages, which would then conflict); Debian's are installed only
# when npm is missing.
command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)

"$here/scripts/install-packages.sh" "${packages[@]}"

cd "$here"
extra=()
[ "${CI:-}" = "true" ] && extra+=(-DPAIRS_WERROR=ON)
cmake --preset "$preset" "${extra[@]}" >/dev/null
cmake --build --preset "$preset" -j "$(nproc)"
