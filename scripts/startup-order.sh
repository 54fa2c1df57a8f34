#!/bin/bash
# Writes src/startup_order.txt: the functions of the application that run
# from its start through the first screen of a fresh home and a while after
# (the sign-in flow, the core's start), one mangled name a line. The build
# places them first in the executable's code (src/CMakeLists.txt), so the
# pages the first screen touches lie together and the rest of the code is
# never read in: the kernel maps code in blocks around each page touched.
# Run it by hand on a Release build after larger changes; a stale list only
# costs memory (names no longer there are ignored).
#
#   scripts/startup-order.sh [BUILD_DIR] [SECONDS_AFTER_FIRST_FRAME]
# Needs valgrind (callgrind) and, without a display, xvfb-run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
after=${2:-100}
app="$build/bin/DovrinVPN"
[ -x "$app" ] || { echo "no $app; build it first" >&2; exit 1; }
command -v valgrind > /dev/null || { echo "valgrind is needed" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$after"
fi

work=$(mktemp -d)
pid=
cleanup() {
  [ -n "$pid" ] && kill -9 "$pid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
home="$work/home"
mkdir -p "$home"
mkdir -m 700 "$home/run"
HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" \
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind.out" --dump-instr=no \
  --compress-strings=no --demangle=no "$app" > "$work/app.log" 2>&1 &
pid=$!
# Under callgrind the first frame takes tens of seconds.
for _ in $(seq 1 600); do
  grep -q "first frame shown" "$work/app.log" && break
  kill -0 "$pid" 2> /dev/null || break
  sleep 1
done
grep -q "first frame shown" "$work/app.log" || { echo "no first frame" >&2; cat "$work/app.log" >&2; exit 1; }
sleep "$after"
# The profile is written as the program ends.
kill -TERM "$pid"
wait "$pid" 2> /dev/null || true
pid=

# The functions that ran in the executable, with every other name of the
# same code (a constructor's two names share one body, and the section
# carries only one of them).
nm --defined-only "$app" | awk '$2 ~ /^[tTwW]$/ { print $1, $3 }' > "$work/symbols"
awk -v exe="$(readlink -f "$app")" '
  /^ob=/ { ob = substr($0, 4) }
  /^fn=/ { if (ob == exe) print substr($0, 4) }
' "$work/callgrind.out" | sed "s/'[0-9]*\$//" | sort -u > "$work/ran"
awk 'NR == FNR { ran[$1] = 1; next }
     { names[$1] = names[$1] " " $2; if ($2 in ran) hit[$1] = 1 }
     END { for (a in hit) { n = split(names[a], list, " "); for (i = 1; i <= n; ++i) print list[i] } }' \
  "$work/ran" "$work/symbols" | grep -v '\.cold$' | sort -u > "$root/src/startup_order.txt"
echo "$(wc -l < "$root/src/startup_order.txt") names in src/startup_order.txt"
