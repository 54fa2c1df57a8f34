#!/bin/sh
# Builds the fuzzing programs of the input readers (clang, libFuzzer, ASan,
# UBSan) into build/fuzz and runs each for SECONDS (default 15) from its
# corpus in tests/fuzz/corpus/<reader>, as many at once as there are
# processors (each program is one process on one processor). New inputs go
# to a scratch folder, so the tree is left as it was; a crash leaves its
# input under build/fuzz/findings/ and fails the script. DOVRIN_FUZZ_BUILD
# names another build folder; --build-only builds without fuzzing.
#   scripts/fuzz.sh [SECONDS] [reader...]
#   scripts/fuzz.sh --build-only
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="${DOVRIN_FUZZ_BUILD:-$root/build/fuzz}"
build_only=no
if [ "${1:-}" = "--build-only" ]; then build_only=yes; shift; fi
seconds=${1:-15}
[ $# -gt 0 ] && shift
jobs=$(nproc 2>/dev/null || echo 2)
CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRIN_FUZZ=ON >/dev/null
cmake --build "$build" --parallel "$jobs"
[ $build_only = no ] || exit 0
readers=${*:-$(tr ';' ' ' <"$build/fuzz-targets.txt")}
mkdir -p "$build/findings"

fuzz_one() { # reader: runs it, leaves its exit status in $build/<reader>.status
  scratch="$build/corpus/$1"
  mkdir -p "$scratch"
  rc=0
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
    "$build/bin/fuzz_$1" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$build/findings/$1-" \
    "$scratch" "$root/tests/fuzz/corpus/$1" >"$build/$1.log" 2>&1 || rc=$?
  echo $rc >"$build/$1.status"
}

report() { # reader
  echo "fuzzing $1 for ${seconds}s"
  if [ "$(cat "$build/$1.status")" -ne 0 ]; then
    echo "fuzz_$1 found a fault:"
    tail -n 40 "$build/$1.log"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE" "$build/$1.log" || true
}

status=0
batch=""
n=0
for reader in $readers; do
  fuzz_one "$reader" &
  batch="$batch $reader"
  n=$((n + 1))
  if [ $n -ge "$jobs" ]; then
    wait
    for r in $batch; do report "$r"; done
    batch=""; n=0
  fi
done
wait
for r in $batch; do report "$r"; done
exit $status
