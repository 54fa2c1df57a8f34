#!/bin/sh
# Configures and builds into the given folder. Usage: build.sh BUILD_DIR [cmake options...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1; shift
jobs=$(nproc 2>/dev/null || echo 2)
cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$dir" --parallel "$jobs"
