#!/bin/bash
# Start-up and idle figures of the program in its window, over several runs, optionally beside a
# baseline build measured in the same run (each figure taken from both in turn, so that both see
# the same machine) and printed with the ratio this build / baseline:
#   - exec to the first presented frame, and to the home menu taking taps (the start jingle is
#     skipped by opening "1 Home" directly), as seen from outside (the time the program's log
#     line arrives) and as the program counts it (from its own start, after loading);
#   - peak resident memory in the first 14 s of a run on the game board (VmHWM);
#   - CPU used in the first 10 s of a run on the game board, start-up and deal included, as the
#     kernel counts it for the process (/proc/PID/stat);
#   - CPU used in 10 s on a game board nobody touches, from 4 s after the start (the deal is
#     over), as the scheduler counts it for each thread (/proc/PID/task/*/schedstat), and of that
#     the main thread's share (the loop and the music's decoding; the rest is mostly the mixing of
#     the music, on the thread of whichever output the build plays through).
# The program's own figures are its info log lines "First frame presented after N ms" and "Home
# menu accepts taps after N ms" (it also ends with "Desktop run: F frames in S s, D drawn, CPU C
# ms since the first frame").
# Usage: run.sh PROGRAM CONTENT_DIR [RUNS] [BASELINE_PROGRAM BASELINE_CONTENT_DIR]. Uses $DISPLAY
# when set, else a virtual X server (Xvfb) started once for all runs, so that its own start is
# not counted; PAIRS_BENCH_VIDEO=offscreen draws with SDL's offscreen driver instead.
set -u
program=$1
content=$2
runs=${3:-5}
baseline=${4:-}
baseline_content=${5:-}
if [ -n "$baseline" ] && [ -z "$baseline_content" ]; then
  echo "bench_startup: a baseline program needs its content folder too" >&2
  exit 2
fi
[ -x "$program" ] || { echo "bench_startup: $program is not a program" >&2; exit 2; }
if [ -n "$baseline" ] && [ ! -x "$baseline" ]; then
  echo "bench_startup: $baseline is not a program" >&2
  exit 2
fi

work=$(mktemp -d)
xvfb_pid=""
cleanup() {
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
export XDG_CONFIG_HOME="$work/config"  # the remembered window size stays out of the user's
# No sound card is needed: each build mixes its sound as it would for one, into an output that
# plays nothing in real time (OpenAL's own "null" output, or SDL's "dummy" one, which the desktop
# mixes for where SDL has an output).
export ALSOFT_DRIVERS=${ALSOFT_DRIVERS:-null}
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}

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

# The builds measured: "now" always, "base" beside it when given.
variants="now"
[ -n "$baseline" ] && variants="now base"
program_of() { if [ "$1" = base ]; then echo "$baseline"; else echo "$program"; fi; }
content_of() { if [ "$1" = base ]; then echo "$baseline_content"; else echo "$content"; fi; }

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }

# Runs a build; prints "<ms from exec to the line> <line>" for each line of its log. A build that
# does not step frames while its screen stands still is told to quit after 20 s.
timed_run() {
  local variant=$1 start
  shift
  start=$(now_ms)
  timeout -s INT 20 "$(program_of "$variant")" --content "$(content_of "$variant")" --seed 1 "$@" 2>&1 |
    while IFS= read -r line; do echo "$(( $(now_ms) - start )) $line"; done
}

# min / median / max of numbers on standard input.
stats() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) { print "no data"; exit }
    m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
    printf "median %s  (min %s, max %s, %d runs)", m, v[1], v[NR], NR }'
}
median() {
  sort -n | awk '{ v[NR] = $1 } END {
    if (NR == 0) exit
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One figure: "LABEL  stats" for this build; with a baseline, its stats and the ratio follow.
row() {
  local label=$1 name=$2 line
  line=$(printf '%-46s %s' "$label" "$(stats <"$work/now.$name")")
  if [ -n "$baseline" ]; then
    local a b
    a=$(median <"$work/now.$name")
    b=$(median <"$work/base.$name")
    line=$(printf '%-90s baseline %s  ratio %s' "$line" "$(stats <"$work/base.$name")" \
      "$(awk -v a="$a" -v b="$b" 'BEGIN { if (a == "" || b == "" || b == 0) print "n/a"; else printf "%.2f", a / b }')")
  fi
  echo "$line"
}

for v in $variants; do
  for f in first.out first.in home.out home.in rss cpu10 idle idlemain; do : >"$work/$v.$f"; done
done

if [ -n "$baseline" ]; then
  echo "bench_startup: $runs runs on $display; this build $program beside the baseline $baseline"
else
  echo "bench_startup: $runs runs on $display"
fi
for ((i = 0; i < runs; ++i)); do
  for v in $variants; do
    timed_run "$v" --scene "1 Home" --frames 90 >"$work/run.log"
    awk '/First frame presented after/ { print $1 >> "'"$work/$v.first.out"'"; print $(NF-1) >> "'"$work/$v.first.in"'" }
         /Home menu accepts taps after/ { print $1 >> "'"$work/$v.home.out"'"; print $(NF-1) >> "'"$work/$v.home.in"'" }' \
      "$work/run.log"
  done
done
row "first frame presented, exec to log line (ms):" first.out
row "first frame presented, program's count (ms):" first.in
row "home menu takes taps, exec to log line (ms):" home.out
row "home menu takes taps, program's count (ms):" home.in

tick=$(getconf CLK_TCK)
# The process's CPU in clock ticks, the time of threads that have ended included.
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat" 2>/dev/null; }
# The still board's figures are small, so they are read in nanoseconds from the scheduler's
# count of each thread: the sum over the threads (none starts or ends while the board stands
# still), and the main thread's alone (its task id is the process id).
cpu_ns() { cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ s += $1 } END { printf "%.0f\n", s }'; }
main_ns() { awk '{ print $1 }' "/proc/$1/task/$1/schedstat" 2>/dev/null; }
peak_mib() { awk '/^VmHWM:/ { print int($2 / 1024) }' "/proc/$1/status" 2>/dev/null; }
for ((i = 0; i < runs; ++i)); do
  for v in $variants; do
    # The first 10 s from exec: start-up and the deal; then, from 4 s on (the deal is over),
    # 10 s of a board nobody touches; the peak memory of those 14 s at the end.
    "$(program_of "$v")" --content "$(content_of "$v")" --seed 1 --scene "2 Game" --frames 1200 \
      >"$work/idle.log" 2>&1 &
    pid=$!
    sleep 4
    before=$(cpu_ns "$pid")
    main_before=$(main_ns "$pid")
    sleep 6
    first10=$(cpu_ticks "$pid")
    sleep 4
    after=$(cpu_ns "$pid")
    main_after=$(main_ns "$pid")
    peak=$(peak_mib "$pid")
    kill "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    [ -n "$peak" ] && echo "$peak" >>"$work/$v.rss"
    [ -n "$first10" ] && echo $(( first10 * 1000 / tick )) >>"$work/$v.cpu10"
    if [ -n "$before" ] && [ -n "$after" ]; then echo $(( (after - before) / 1000000 )) >>"$work/$v.idle"; fi
    if [ -n "$main_before" ] && [ -n "$main_after" ]; then
      echo $(( (main_after - main_before) / 1000000 )) >>"$work/$v.idlemain"
    fi
  done
done
row "peak resident memory, game board (MiB):" rss
row "CPU in the first 10 s on the game board (ms):" cpu10
row "CPU in 10 s on a still game board (ms):" idle
row "  of which the main thread (ms):" idlemain
echo "  (1000 ms would be 10% of one core; the first 10 s are counted in steps of $(( 1000 / tick )) ms)"

# What the music of the pack takes decoded, the least the peak memory should drop by once music
# streams instead of being decoded whole.
if command -v soxi >/dev/null && ls "$content"/audio/music/*.ogg >/dev/null 2>&1; then
  bytes=0
  for f in "$content"/audio/music/*.ogg; do
    bytes=$(( bytes + $(soxi -s "$f") * $(soxi -c "$f") * 2 ))
  done
  echo "music of the content pack, decoded (MiB):       $(awk -v b="$bytes" 'BEGIN { printf "%.1f", b / 1048576 }')"
fi
