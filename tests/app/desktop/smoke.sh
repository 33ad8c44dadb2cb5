#!/bin/sh
# A few seconds of the program in a real X11 window on a virtual X server (Xvfb): the window
# and the sound output open, frames are presented, the run ends by itself after 180 frames with
# exit code 0, the size an earlier version remembered in window.json is taken over, and the
# window's size is remembered in the preference file on the way out.
# Usage: smoke.sh PROGRAM CONTENT_DIR
set -u
program=$1
content=$2

if ! command -v xvfb-run >/dev/null 2>&1 || ! command -v xauth >/dev/null 2>&1; then
  echo "smoke: xvfb-run and xauth are needed (scripts/setup.sh installs them)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM

# A window the X server really shows, not SDL's offscreen stand-in; no sound card is needed (the
# sound is mixed for SDL's output that plays nothing); the remembered window size goes to the
# scratch folder instead of the user's configuration.
unset SDL_VIDEODRIVER WAYLAND_DISPLAY
export XDG_CONFIG_HOME="$work/config"
export SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null
# In a sanitizer build: the one library leak outside the program's reach (see lsan.supp).
here=$(cd "$(dirname "$0")" && pwd)
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

mkdir -p "$XDG_CONFIG_HOME/pairs"
echo '{"width":640,"height":480,"fullscreen":false}' >"$XDG_CONFIG_HOME/pairs/window.json"

xvfb-run -a -s "-screen 0 1280x800x24 -nolisten tcp" \
  "$program" --content "$content" --seed 1 --frames 180 >"$work/log" 2>&1
rc=$?
cat "$work/log"

fail() {
  echo "smoke: $1" >&2
  exit 1
}
[ "$rc" -eq 0 ] || fail "the program exited with $rc"
grep -q "First frame presented after" "$work/log" || fail "no frame was presented"
! grep -q "sound output" "$work/log" || fail "the sound output did not open"
# Frames the engine had no need of (a still screen) pass without being stepped, so up to 180.
stepped=$(sed -n 's/.*Desktop run: \([0-9]*\) frames.*/\1/p' "$work/log")
[ -n "$stepped" ] && [ "$stepped" -gt 0 ] && [ "$stepped" -le 180 ] ||
  fail "the run did not end after its 180 frames"
grep -q "Window of 640x480 pixels" "$work/log" || fail "the size in window.json was not taken over"
grep -q '"window"' "$XDG_CONFIG_HOME/pairs/preferences.json" ||
  fail "the window's size was not remembered"
echo "smoke: passed"
