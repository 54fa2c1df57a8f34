#!/bin/sh
# Builds the fuzzing programs of the input readers (clang, libFuzzer, ASan,
# UBSan) into build/fuzz and runs each for SECONDS (default 15) from its
# corpus in tests/fuzz/corpus/<reader>. New inputs go to a scratch folder,
# so the tree is left as it was; a crash leaves its input under
# build/fuzz/findings/ and fails the script. DOVRIN_FUZZ_BUILD names another
# build folder.
#   scripts/fuzz.sh [SECONDS] [reader...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-15}
[ $# -gt 0 ] && shift
build="${DOVRIN_FUZZ_BUILD:-$root/build/fuzz}"
CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDOVRIN_FUZZ=ON >/dev/null
cmake --build "$build"
readers=${*:-$(tr ';' ' ' <"$build/fuzz-targets.txt")}
mkdir -p "$build/findings"
status=0
for reader in $readers; do
  scratch="$build/corpus/$reader"
  mkdir -p "$scratch"
  echo "fuzzing $reader for ${seconds}s"
  if ! UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 ASAN_OPTIONS=detect_leaks=1 \
      "$build/bin/fuzz_$reader" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$reader-" \
      "$scratch" "$root/tests/fuzz/corpus/$reader" >"$build/$reader.log" 2>&1; then
    echo "fuzz_$reader found a fault:"
    tail -n 40 "$build/$reader.log"
    status=1
  fi
  grep -E "^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE" "$build/$reader.log" || true
done
exit $status
