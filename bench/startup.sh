#!/bin/bash
# Start-up of the whole application against the stand-in core: the time
# from process start to the first frame on screen (the application's own
# "first frame shown" log line carries the wall-clock moment), and the
# resident memory of the application and of the core after 10 s idle.
# Medians over several runs; each run uses the same private home, so every
# run but the first is a warm start.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]
# Without a display it runs itself under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
runs=${2:-5}
app="$build/bin/DovrinVPN"
[ -x "$app" ] || { echo "no $app; build it first (scripts/build.sh $build)" >&2; exit 1; }
[ -x "$build/bin/DovrinCore" ] || { echo "no stand-in core beside $app" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$runs"
fi

home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
rss_kb() { awk '/^VmRSS:/ { print $2 }' "/proc/$1/status" 2>/dev/null || echo 0; }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

frames=()
app_rss=()
core_rss=()
# One start that only creates the settings, not counted.
for i in $(seq 0 "$runs"); do
  log="$home/run-$i.log"
  start=$(date +%s%3N)
  HOME="$home" "$app" > "$log" 2>&1 &
  pid=$!
  for _ in $(seq 1 200); do
    grep -q "first frame shown" "$log" && break
    sleep 0.05
  done
  at=$(sed -n 's/.*first frame shown after [0-9]* ms (at \([0-9]*\)).*/\1/p' "$log" | head -1)
  sleep 10
  core=$(pgrep -P "$pid" -x DovrinCore | head -1 || true)
  a=$(rss_kb "$pid")
  c=$([ -n "$core" ] && rss_kb "$core" || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  if [ "$i" -eq 0 ]; then continue; fi
  if [ -z "$at" ]; then echo "run $i: no first frame" >&2; continue; fi
  frames+=($((at - start)))
  app_rss+=("$a")
  core_rss+=("$c")
  echo "run $i: first frame ${frames[-1]} ms, application ${a} KiB, core ${c} KiB"
done

echo "median first frame: $(printf '%s\n' "${frames[@]}" | median) ms"
echo "median resident memory after 10 s: application $(printf '%s\n' "${app_rss[@]}" | median) KiB," \
     "core $(printf '%s\n' "${core_rss[@]}" | median) KiB"
