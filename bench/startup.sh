#!/bin/bash
# Start-up of the whole application against the stand-in core: the time
# from process start to the first frame on screen (the application's own
# "first frame shown" log line carries the wall-clock moment), beside the
# same figure for a bare Qt window (bench/startup_floor.cpp) started
# alternately in the same run, and the resident memory of the application
# and of the core after 10 s idle. Medians over several runs; each run uses
# the same private home, so every run but the first is a warm start.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [IDLE_SECONDS]
# Without a display it runs itself under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
idle=${3:-10}
app="$build/bin/DovrinVPN"
floor="$build/bench/startup-floor"
[ -x "$app" ] || { echo "no $app; build it first (scripts/build.sh $build)" >&2; exit 1; }
[ -x "$build/bin/DovrinCore" ] || { echo "no stand-in core beside $app" >&2; exit 1; }
[ -x "$floor" ] || floor=$(find "$build" -name startup-floor -type f -perm -u+x | head -1)
[ -x "$floor" ] || { echo "no startup-floor in $build; build the target startup-floor" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$runs" "$idle"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Starts a program and waits for its first frame: the milliseconds from the
# start to that frame go to $ms (empty when none came); the program keeps
# running, its pid in $pid.
first_frame() {
  local log=$1; shift
  local start
  start=$(date +%s%3N)
  HOME="$home" "$@" > "$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q "first frame shown" "$log" && break
    sleep 0.05
  done
  local at
  at=$(sed -n 's/.*first frame shown after [0-9]* ms (at \([0-9]*\)).*/\1/p' "$log" | head -1)
  ms=
  if [ -n "$at" ]; then ms=$((at - start)); fi
}

frames=()
floors=()
app_rss=()
core_rss=()
# One start that only creates the settings, not counted.
for i in $(seq 0 "$runs"); do
  first_frame "$home/floor-$i.log" "$floor"
  f=$ms
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true

  first_frame "$home/run-$i.log" "$app"
  a=$ms
  sleep "$idle"
  core=$(pgrep -P "$pid" -x DovrinCore | head -1 || true)
  ar=$(rss_kb "$pid")
  cr=$([ -n "$core" ] && rss_kb "$core" || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$i" -eq 0 ]; then continue; fi
  if [ -z "$a" ] || [ -z "$f" ]; then echo "run $i: no first frame" >&2; continue; fi
  frames+=("$a")
  floors+=("$f")
  app_rss+=("$ar")
  core_rss+=("$cr")
  echo "run $i: first frame ${a} ms (bare window ${f} ms), application ${ar} KiB, core ${cr} KiB"
done

app_median=$(printf '%s\n' "${frames[@]}" | median)
floor_median=$(printf '%s\n' "${floors[@]}" | median)
echo "median first frame: ${app_median} ms; bare Qt window: ${floor_median} ms;" \
     "ratio $(awk -v a="$app_median" -v f="$floor_median" 'BEGIN { printf "%.2f", a / f }')"
echo "median resident memory after ${idle} s: application $(printf '%s\n' "${app_rss[@]}" | median) KiB," \
     "core $(printf '%s\n' "${core_rss[@]}" | median) KiB"
