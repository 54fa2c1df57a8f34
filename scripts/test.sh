#!/bin/sh
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through CTest; then builds the
# release configuration (tests and benchmarks included, so optimised builds keep
# compiling) and runs the tests there too. Between the two, the fuzzing
# programs run briefly (scripts/fuzz.sh).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Line tables only (-g1): sanitizer reports keep file and line, and the
# build skips a tenth of its time writing full debug information.
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DDOVRIN_SANITIZE=ON -DDOVRIN_BUILD_BENCH=OFF
(cd "$root/build/asan" && ctest --output-on-failure --parallel "$jobs" "$@")

# The readers of outside input, each fuzzed briefly from its corpus (clang).
"$root/scripts/fuzz.sh" "${DOVRIN_FUZZ_SECONDS:-15}"

# Tests and benchmarks named: scripts/run.sh configures the same folder without them.
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRIN_BUILD_TESTS=ON -DDOVRIN_BUILD_BENCH=ON
(cd "$root/build/release" && ctest --output-on-failure --parallel "$jobs" "$@")
