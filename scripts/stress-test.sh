#!/bin/sh
# Runs the test suite the way a busy CI machine would: pinned to two cores,
# with a busy process per core running beside it, and every test repeated
# until it fails (at most N times). A test that passes here does not depend
# on the speed of the machine.
#
# Usage: stress-test.sh [-b BUILD_DIR] [-c CPUS] [N] [ctest options...]
#   -b BUILD_DIR  use this build folder as it is (default: build the
#                 sanitizer configuration into build/asan, as test.sh does)
#   -c CPUS       the cores to pin to, a taskset list (default 0,1)
#   N             repetitions per test (default 5)
# Further options go to ctest, e.g. -R tst_panel to run a subset.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=""
cpus=0,1
while getopts b:c: opt; do
  case $opt in
    b) build=$OPTARG ;;
    c) cpus=$OPTARG ;;
    *) echo "usage: $0 [-b BUILD_DIR] [-c CPUS] [N] [ctest options...]" >&2; exit 2 ;;
  esac
done
shift $((OPTIND - 1))
repeat=5
case ${1:-} in
  ''|-*) ;;
  *) repeat=$1; shift ;;
esac

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "$build" ]; then
  "$root/scripts/install-deps.sh"
  build="$root/build/asan"
  "$root/scripts/build.sh" "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-g1 \
    -DDOVRIN_SANITIZE=ON -DDOVRIN_BUILD_BENCH=OFF
fi

# One busy process per core of the list ("0,1", "2-3", "0,4-5").
cores=$(echo "$cpus" | tr ',' '\n' | awk -F- '{ n += (NF == 2) ? $2 - $1 + 1 : 1 } END { print n }')
busy=""
stop_busy() {
  for pid in $busy; do kill "$pid" 2>/dev/null || true; done
  busy=""
}
trap stop_busy EXIT
trap 'stop_busy; exit 130' INT TERM
i=0
while [ "$i" -lt "$cores" ]; do
  taskset -c "$cpus" sh -c 'while :; do :; done' &
  busy="$busy $!"
  i=$((i + 1))
done

start=$(date +%s)
status=0
(cd "$build" && taskset -c "$cpus" ctest --output-on-failure --parallel "$cores" \
  --repeat "until-fail:$repeat" "$@") || status=$?
end=$(date +%s)
stop_busy
elapsed=$((end - start))
echo "stress-test: $repeat repetitions on cores $cpus beside $cores busy processes:" \
  "$((elapsed / 60)) min $((elapsed % 60)) s, exit status $status"
exit "$status"
