#!/bin/sh
# Installs what is needed, builds with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs every test through CTest; then builds the
# release configuration (tests and benchmarks included, so optimised builds keep
# compiling) and runs the tests there too. Between the two, the fuzzing
# programs run briefly (scripts/fuzz.sh).
#
# The sanitizer tests spend most of their time waiting (on timers, child
# processes, the display), so the fuzzing and release builds run beside them
# at the lowest priority and take only the processor time the tests leave.
# A failing step does not stop the later ones; the script fails at the end.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
jobs=$(nproc 2>/dev/null || echo 2)
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Line tables only (-g1): sanitizer reports keep file and line, and the
# build skips a tenth of its time writing full debug information.
"$root/scripts/build.sh" "$root/build/asan" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
  -DDOVRIN_SANITIZE=ON -DDOVRIN_BUILD_BENCH=OFF

# Tests and benchmarks named: scripts/run.sh configures the same folder without them.
# Each in a session of its own, so that an interrupted run ends it. Where
# the kernel shares the processor out by session first (autogroups), only
# the session's own nice value keeps it behind the tests.
lowest() { # log, command...: started in the background; $! names its session
  log=$1; shift
  setsid sh -c 'echo 19 >/proc/self/autogroup 2>/dev/null; exec nice -n 19 "$@"' lowest "$@" >"$log" 2>&1 &
}
mkdir -p "$root/build"
# Only the builds still running: once waited for, a group's number is free
# for another program's.
fuzz_build=""; release_build=""
trap 'for g in $fuzz_build $release_build; do kill -- "-$g" 2>/dev/null || true; done' EXIT
trap 'exit 130' INT TERM
lowest "$root/build/fuzz-build.log" "$root/scripts/fuzz.sh" --build-only
fuzz_build=$!
lowest "$root/build/release-build.log" "$root/scripts/build.sh" "$root/build/release" \
  -DCMAKE_BUILD_TYPE=Release -DDOVRIN_BUILD_TESTS=ON -DDOVRIN_BUILD_BENCH=ON
release_build=$!

status=0
(cd "$root/build/asan" && ctest --output-on-failure --parallel "$jobs" "$@") || status=1

# The readers of outside input, each fuzzed briefly from its corpus (clang).
step=0; wait $fuzz_build || step=$?
fuzz_build=""
cat "$root/build/fuzz-build.log"
if [ $step -eq 0 ]; then
  "$root/scripts/fuzz.sh" "${DOVRIN_FUZZ_SECONDS:-15}" || status=1
else
  echo "the fuzzing build failed"; status=1
fi

step=0; wait $release_build || step=$?
release_build=""
cat "$root/build/release-build.log"
if [ $step -eq 0 ]; then
  (cd "$root/build/release" && ctest --output-on-failure --parallel "$jobs" "$@") || status=1
else
  echo "the release build failed"; status=1
fi
exit $status
