#!/bin/sh
# The game installed as a desktop application, checked as a user's machine would see it.
# Usage: install-test.sh STEP BUILD_DIR APP_ID WORK_DIR
#   tree       `cmake --install` into a fresh prefix: every file where it belongs (no link back
#              into the build), icons of their sizes, the NOTICE, a desktop entry that starts
#              the installed program by its path; the installed program plays
#              a game headless from another folder with no content option and no environment
#   metadata   the installed desktop entry and AppStream data pass desktop-file-validate and
#              appstreamcli (no network)
#   package    the Debian package by CPack, into WORK_DIR (the other package steps need it)
#   lintian    lintian finds no error in it
#   depends    its Depends name the libraries the program links, and apt would install it
#   unpacked   unpacked into a scratch root (dpkg -x, no root needed), it plays a game headless,
#              and the local portal is not in it
set -eu
step=$1 build=$2 app=$3 work=$4

fail() {
  echo "install-test $step: $*" >&2
  exit 1
}
need() {
  command -v "$1" >/dev/null 2>&1 || fail "$1 is missing (scripts/setup.sh installs $2)"
}

# Runs an installed program from / with a clean environment (a scratch home, no display, no
# sound card), with the arguments given; its output goes to $work/$step.log.
run_installed() {
  program=$1
  shift
  mkdir -p "$work/home"
  # A sanitizer build's options go through, so that its program is checked as its tests are.
  (cd / && env -i PATH=/usr/bin:/bin HOME="$work/home" SDL_AUDIODRIVER=dummy \
    ${ASAN_OPTIONS:+"ASAN_OPTIONS=$ASAN_OPTIONS"} ${LSAN_OPTIONS:+"LSAN_OPTIONS=$LSAN_OPTIONS"} \
    ${UBSAN_OPTIONS:+"UBSAN_OPTIONS=$UBSAN_OPTIONS"} \
    "$program" --headless "$@") >"$work/$step.log" 2>&1 ||
    { cat "$work/$step.log" >&2; fail "$program $* failed"; }
  if grep -E '^\[error\]' "$work/$step.log" >&2; then
    fail "$program $* logged errors"
  fi
}

deb() {
  found=$(find "$work/package" -maxdepth 1 -name 'pairs_*.deb' | head -n 1)
  [ -n "$found" ] || fail "no package in $work/package (the package step makes it)"
  echo "$found"
}

case "$step" in
tree)
  prefix="$work/prefix"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
  for f in bin/pairs share/pairs/content/scenes share/pairs/content/manifest.json \
    share/pairs/content/NOTICE "share/applications/$app.desktop" \
    "share/metainfo/$app.metainfo.xml" share/doc/pairs/NOTICE share/man/man6/pairs.6.gz; do
    [ -e "$prefix/$f" ] || fail "$f is not installed"
  done
  links=$(find "$prefix" -type l)
  [ -z "$links" ] || fail "links are installed: $links"
  [ -x "$prefix/bin/pairs" ] || fail "bin/pairs is not executable"
  grep -qx "Exec=$prefix/bin/pairs" "$prefix/share/applications/$app.desktop" ||
    fail "the desktop entry does not start $prefix/bin/pairs"
  for size in 16 22 24 32 48 64 128 256; do
    icon="$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png"
    [ -f "$icon" ] || fail "no ${size}x${size} icon"
    got=$(/usr/bin/identify -format '%wx%h' "$icon")
    [ "$got" = "${size}x${size}" ] || fail "the ${size}x${size} icon is $got"
  done
  for licence in "libstb-dev" "nlohmann-json3-dev" "libsdl2-2.0-0" "libopenal1" \
    "fonts-sil-andika" "fonts-quicksand" "Fluent Emoji"; do
    grep -q "$licence" "$prefix/share/doc/pairs/NOTICE" || fail "the NOTICE does not name $licence"
  done
  # The installed pack is the build's pack: the same files.
  (cd "$build/content" && find -L . -type f ! -path '*/.*' | LC_ALL=C sort) >"$work/built.txt"
  (cd "$prefix/share/pairs/content" && find . -type f | LC_ALL=C sort) >"$work/installed.txt"
  cmp -s "$work/built.txt" "$work/installed.txt" ||
    { diff "$work/built.txt" "$work/installed.txt" >&2; fail "the installed content differs"; }
  run_installed "$prefix/bin/pairs" --autoplay --games 1 --table 0 --seed 3
  grep -q '^game 1: players=' "$work/$step.log" || fail "the installed program played no game"
  ;;
metadata)
  need desktop-file-validate desktop-file-utils
  need appstreamcli appstream
  prefix="$work/prefix"
  rm -rf "$prefix"
  cmake --install "$build" --prefix "$prefix" >"$work/install.log" || fail "cmake --install failed"
  desktop-file-validate "$prefix/share/applications/$app.desktop" || fail "desktop entry"
  appstreamcli validate --no-net "$prefix/share/metainfo/$app.metainfo.xml" || fail "metainfo"
  # The whole tree: the entry, the metainfo and the icons that go with them.
  appstreamcli validate-tree --no-net "$prefix" || fail "the installed tree"
  ;;
package)
  need cpack cmake
  rm -rf "$work/package"
  mkdir -p "$work/package"
  cpack --config "$build/CPackConfig.cmake" -B "$work/package" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
  deb >/dev/null
  ;;
lintian)
  need lintian lintian
  status=0
  lintian --tag-display-limit 0 --fail-on error "$(deb)" >"$work/lintian.log" 2>&1 || status=$?
  cat "$work/lintian.log"
  [ "$status" -eq 0 ] || fail "lintian reports errors (or could not run: $status)"
  ;;
depends)
  depends=$(dpkg-deb -f "$(deb)" Depends)
  echo "Depends: $depends"
  # Every library the program loads from the system, and nothing it does not.
  for lib in $(objdump -p "$build/pairs" | awk '$1 == "NEEDED" { print $2 }'); do
    owner=$(dpkg -S "*/$(gcc -print-multiarch)/$lib" 2>/dev/null | head -n 1 | cut -d: -f1)
    [ -n "$owner" ] || fail "no Debian package holds $lib"
    echo "$depends" | tr ',' '\n' | grep -q "^ *$owner\( \|$\)" ||
      fail "$lib (from $owner) is linked but not in Depends"
  done
  # apt could install it as it is (a simulation: nothing changes, no root needed).
  apt-get install --simulate --no-install-recommends "$(deb)" >"$work/apt.log" 2>&1 ||
    { cat "$work/apt.log" >&2; fail "apt-get would not install the package"; }
  ;;
unpacked)
  root="$work/root"
  rm -rf "$root"
  dpkg-deb -x "$(deb)" "$root" || fail "dpkg-deb -x failed"
  [ -x "$root/usr/games/pairs" ] || fail "no /usr/games/pairs in the package"
  grep -qx "Exec=/usr/games/pairs" "$root/usr/share/applications/$app.desktop" ||
    fail "the packaged desktop entry does not start /usr/games/pairs"
  if find "$root" -name 'devportal*' | grep -q .; then fail "the package holds the local portal"; fi
  run_installed "$root/usr/games/pairs" --autoplay --games 1 --table 1 --seed 5
  grep -q '^game 1: players=' "$work/$step.log" || fail "the unpacked program played no game"
  ;;
*)
  fail "unknown step"
  ;;
esac
echo "install-test $step: ok"
