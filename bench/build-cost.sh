#!/bin/sh
# What the test command costs on a clean clone with an empty compiler cache:
# CPU time (user + system) and wall time with all cores and pinned to two
# (taskset -c 0,1), then the warm rebuild of the sanitizer build after touching
# one source file and one widely included header (both should be cache hits).
#
# Usage: bench/build-cost.sh [all|two|warm]...   (default: all two warm)
# Figures go to standard output; the build logs stay in the work folder.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-build-cost.XXXXXX")
echo "work folder: $work"
[ $# -gt 0 ] || set -- all two warm

cold() { # label, command prefix
  label=$1; shift
  rm -rf "$work/clone" "$work/ccache"
  git clone -q "$root" "$work/clone"
  start=$(date +%s)
  CCACHE_DIR="$work/ccache" /usr/bin/time -f "%U %S %e" -o "$work/$label.time" \
    "$@" "$work/clone/scripts/test.sh" >"$work/$label.log" 2>&1 || { echo "$label: test command failed, see $work/$label.log"; exit 1; }
  read -r user sys wall < "$work/$label.time"
  awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN {
    printf "%-24s cpu %6.1f min (user %.1f + system %.1f)  wall %5.1f min\n", l, (u+s)/60, u/60, s/60, w/60 }'
}

warm() { # label, file to touch
  touch "$work/clone/$2"
  CCACHE_DIR="$work/ccache" /usr/bin/time -f "%U %S %e" -o "$work/warm.time" \
    cmake --build "$work/clone/build/asan" >"$work/warm.log" 2>&1
  read -r user sys wall < "$work/warm.time"
  hits=$(CCACHE_DIR="$work/ccache" ccache -s 2>/dev/null | awk '/[Hh]its:/ {print; exit}')
  awk -v l="$1" -v u="$user" -v s="$sys" -v w="$wall" -v h="$hits" 'BEGIN {
    printf "%-24s cpu %6.1f s  wall %5.1f s  (%s)\n", l, u+s, w, h }'
}

for what in "$@"; do
  case $what in
    all) cold "cold, all cores" env ;;
    two) cold "cold, 2 cores" taskset -c 0,1 ;;
    warm)
      [ -d "$work/clone/build/asan" ] || cold "cold, all cores" env
      warm "touch one .cpp" src/common/debouncer.cpp
      warm "touch src/common/json.h" src/common/json.h ;;
    *) echo "unknown: $what"; exit 2 ;;
  esac
done
