#!/bin/bash
# Start-up and idle figures of the program in its window, over several runs:
#   - exec to the first presented frame, and to the home menu taking taps (the start jingle is
#     skipped by opening "1 Home" directly), as seen from outside (the time the program's log
#     line arrives) and as the program counts it (from its own start, after loading);
#   - peak resident memory of a run on the game board (/usr/bin/time -v);
#   - CPU used in 10 s on a game board nobody touches, from 4 s after the start (the deal is
#     over), as the kernel counts it for the process (/proc/PID/stat).
# The program's own figures are its info log lines "First frame presented after N ms" and "Home
# menu accepts taps after N ms" (it also ends with "Desktop run: F frames in S s, D drawn, CPU C
# ms since the first frame").
# Usage: run.sh PROGRAM CONTENT_DIR [RUNS]. Uses $DISPLAY when set, else a virtual X server
# (Xvfb) started once for all runs, so that its own start is not counted;
# PAIRS_BENCH_VIDEO=offscreen draws with SDL's offscreen driver instead.
set -u
program=$1
content=$2
runs=${3:-5}

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
export XDG_CONFIG_HOME="$work/config"  # the remembered window size stays out of the user's
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}

if [ "${PAIRS_BENCH_VIDEO:-}" = offscreen ]; then
  export SDL_VIDEODRIVER=offscreen
  display="SDL's offscreen driver"
elif [ -n "${DISPLAY:-}" ]; then
  display="X display $DISPLAY"
else
  command -v Xvfb >/dev/null || { echo "bench_startup: needs a display or Xvfb" >&2; exit 1; }
  # The server picks a free display number and writes it once it accepts clients.
  Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb_pid=$!
  for ((i = 0; i < 100; ++i)); do
    [ -s "$work/display" ] && break
    sleep 0.05
  done
  [ -s "$work/display" ] || { cat "$work/xvfb.log" >&2; echo "bench_startup: Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -n1 "$work/display")"
  display="Xvfb on $DISPLAY"
fi
unset WAYLAND_DISPLAY

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Runs the program; prints "<ms from exec to the line> <line>" for each line of its log.
timed_run() {
  local start
  start=$(now_ms)
  "$program" --content "$content" --seed 1 "$@" 2>&1 |
    while IFS= read -r line; do echo "$(( $(now_ms) - start )) $line"; done
}

# min / median / max of numbers on standard input.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no data"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %s  (min %s, max %s, %d runs)", m, v[1], v[NR], NR }'
}

echo "bench_startup: $runs runs on $display"
: >"$work/first.out"; : >"$work/first.in"; : >"$work/home.out"; : >"$work/home.in"
for ((i = 0; i < runs; ++i)); do
  timed_run --scene "1 Home" --frames 90 >"$work/run.log"
  awk '/First frame presented after/ { print $1 >> "'"$work/first.out"'"; print $(NF-1) >> "'"$work/first.in"'" }
       /Home menu accepts taps after/ { print $1 >> "'"$work/home.out"'"; print $(NF-1) >> "'"$work/home.in"'" }' \
    "$work/run.log"
done
echo "first frame presented, exec to log line (ms):  $(stats <"$work/first.out")"
echo "first frame presented, program's count (ms):   $(stats <"$work/first.in")"
echo "home menu takes taps, exec to log line (ms):    $(stats <"$work/home.out")"
echo "home menu takes taps, program's count (ms):     $(stats <"$work/home.in")"

: >"$work/rss"; : >"$work/idle"
tick=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
for ((i = 0; i < runs; ++i)); do
  /usr/bin/time -v -o "$work/time.txt" \
    "$program" --content "$content" --seed 1 --scene "2 Game" --frames 240 >"$work/short.log" 2>&1
  awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print int($2 / 1024) }' \
    "$work/time.txt" >>"$work/rss"
  # The deal is over after 4 s; then 10 s of a board nobody touches.
  "$program" --content "$content" --seed 1 --scene "2 Game" --frames 1200 >"$work/idle.log" 2>&1 &
  pid=$!
  sleep 4
  before=$(cpu_ticks "$pid")
  sleep 10
  after=$(cpu_ticks "$pid")
  kill "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
  if [ -n "$before" ] && [ -n "$after" ]; then echo $(( (after - before) * 1000 / tick )) >>"$work/idle"; fi
done
echo "peak resident memory, game board (MiB):        $(stats <"$work/rss")"
echo "CPU in 10 s on a still game board (ms):        $(stats <"$work/idle")"
echo "  (1000 ms would be 10% of one core; the kernel counts in steps of $(( 1000 / tick )) ms)"
