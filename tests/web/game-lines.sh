#!/usr/bin/env bash
# Lets the browser program (build-web/pairs.js, made by scripts/web-build.sh: the web_build
# test) play three seeded games under node with its built-in player and compares the "game N:"
# lines with those of the native program NATIVE: the same players, table, pairs, scores and
# winners, and frame counts at most two apart (the two math libraries may round a curve's value
# differently by a frame).
# Usage: tests/web/game-lines.sh NATIVE_PROGRAM
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
native="$1"
args=(--headless --autoplay --players 2 --table 2 --games 3 --seed 7)

if [ ! -f "$here/build-web/pairs.js" ]; then
  echo "web_game_lines: no browser program in build-web (scripts/web-build.sh makes it)" >&2
  exit 1
fi

# Either program failing shows its last words; the lines decide the rest.
run() {
  local out
  if ! out="$("$@" 2>&1)"; then
    tail -n 20 <<<"$out" >&2
    echo "web_game_lines: '$*' failed" >&2
    exit 1
  fi
  grep '^game ' <<<"$out" || true
}
native_out="$(run "$native" "${args[@]}")"
web_out="$(run node --no-experimental-fetch "$here/build-web/pairs.js" "${args[@]}")"
printf 'native:\n%s\nweb:\n%s\n' "$native_out" "$web_out"

# Each line as "game N: key=value ..."; frames compared with a tolerance, the rest exactly.
compare() {
  local a="$1" b="$2"
  local fa="${a##*frames=}" fb="${b##*frames=}"
  [ "${a% frames=*}" = "${b% frames=*}" ] || return 1
  [[ "$fa" =~ ^[0-9]+$ && "$fb" =~ ^[0-9]+$ ]] || return 1
  local d=$((fa - fb))
  [ "${d#-}" -le 2 ]
}
mapfile -t native_lines <<<"$native_out"
mapfile -t web_lines <<<"$web_out"
if [ "${#native_lines[@]}" -ne 3 ] || [ "${#web_lines[@]}" -ne 3 ]; then
  echo "web_game_lines: expected three game lines from each program" >&2
  exit 1
fi
for i in 0 1 2; do
  if ! compare "${native_lines[$i]}" "${web_lines[$i]}"; then
    echo "web_game_lines: game $((i + 1)) differs: native '${native_lines[$i]}', web '${web_lines[$i]}'" >&2
    exit 1
  fi
done
echo "web_game_lines: the browser build plays the same games"
