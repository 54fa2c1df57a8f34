#!/bin/sh
# Configures and builds into the given folder. Usage: build.sh BUILD_DIR [cmake options...]
# As many jobs as processors, but no more than the memory holds: a batch of
# the sanitizer build takes up to about 2 GB while it compiles.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
avail_gb=$(awk '/^MemAvailable:/ { print int($2 / 1048576) }' /proc/meminfo 2>/dev/null || true)
if [ -n "$avail_gb" ]; then
  fit=$((avail_gb / 2))
  [ "$fit" -ge 1 ] || fit=1
  [ "$jobs" -le "$fit" ] || jobs=$fit
fi
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" --parallel "$jobs"
