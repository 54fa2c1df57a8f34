#!/bin/bash
# Idle and background cost of the whole application against the stand-in
# core, in three states:
#   first    the first screen of a fresh home, proxy stopped
#   running  the first screen with the proxy running (autoRun in the settings)
#   hidden   proxy running, window hidden to the tray (silentLaunch)
# For each: wake-ups per second (context switches of all threads from
# /proc, and poll calls counted by strace), CPU time over the window and
# resident memory with the largest mappings. Each state starts in a fresh
# throw-away home and is measured after it has settled.
#
#   bench/idle.sh [BUILD_DIR] [SECONDS] [STATE...]
# BUILD_DIR defaults to build/rel, SECONDS to 60, the states to all three.
# SETTLE (s, default 10) is the wait before measuring; STRACE_SECS (default
# 20, 0 to skip) the length of the strace window that follows.
# Without a display it runs itself under Xvfb.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/rel}
secs=${2:-60}
shift $(($# > 2 ? 2 : $#))
states=("$@")
[ ${#states[@]} -gt 0 ] || states=(first running hidden)
settle=${SETTLE:-10}
strace_secs=${STRACE_SECS:-20}
app="$build/bin/DovrinVPN"
[ -x "$app" ] || { echo "no $app; build it first (cmake --build $build --target DovrinVPN DovrinCore)" >&2; exit 1; }
[ -x "$build/bin/DovrinCore" ] || { echo "no stand-in core beside $app" >&2; exit 1; }

if [ -z "${DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$secs" "${states[@]}"
fi

work=$(mktemp -d)
pid=
core=
cleanup() {
  for p in $pid $core; do kill -9 "$p" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# Context switches per thread ("tid name count"): each one is a thread
# waking up.
switches() {
  local t
  for t in /proc/"$1"/task/*; do
    awk -v tid="${t##*/}" -v name="$(tr ' ' '_' < "$t/comm" 2>/dev/null)" \
      '/^(voluntary|nonvoluntary)_ctxt_switches:/ { s += $2 } END { if (name != "") print tid, name, s + 0 }' \
      "$t/status" 2>/dev/null || true
  done
}
# Wake-ups between two samples, per thread name; a thread that ended in
# between is left out, one that started counts from zero.
wakeups() {
  awk -v t="$3" 'NR == FNR { before[$1] = $3; next }
    { n = $3 - before[$1]; total += n; by[$2] += n }
    END {
      printf "   wake-ups: %.2f /s (context switches of all threads over %d s)\n", total / t, t
      for (k in by) if (by[k] > 0) printf "      %-18s %.2f /s\n", k, by[k] / t
    }' "$1" "$2"
}
# User plus system time of the process in clock ticks.
cpu_ticks() { sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'; }
status_kb() { awk -v k="$2:" '$1 == k { print $2 }' "/proc/$1/status"; }

# Resident memory per mapping, largest first; anonymous memory as [anon].
mappings() {
  awk '
    /^[0-9a-f]+-[0-9a-f]+ / { name = (NF >= 6 ? $6 : "[anon]"); sub(".*/", "", name); next }
    /^Rss:/ { rss[name] += $2 }
    END { for (n in rss) if (rss[n] > 0) printf "%8d KiB  %s\n", rss[n], n }
  ' "/proc/$1/smaps" | sort -rn | head -"${2:-14}"
}

prefs() {
  local dir="$1/.local/share/DovrinVPN"
  mkdir -p "$dir"
  printf '{"config":"{\\"appSetting\\":{%s}}"}\n' "$2" > "$dir/shared_preferences.json"
}

tick_hz=$(getconf CLK_TCK)
for state in "${states[@]}"; do
  home="$work/$state"
  mkdir -p "$home"
  case "$state" in
    first) ;;
    running) prefs "$home" '\"autoRun\":true' ;;
    hidden) prefs "$home" '\"autoRun\":true,\"silentLaunch\":true' ;;
    *) echo "unknown state $state (first, running, hidden)" >&2; exit 2 ;;
  esac
  log="$home/app.log"
  mkdir -m 700 "$home/run"
  HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
    XDG_CACHE_HOME="$home/.cache" XDG_RUNTIME_DIR="$home/run" "$app" > "$log" 2>&1 &
  pid=$!
  # A window started hidden never shows a frame.
  if [ "$state" != hidden ]; then
    for _ in $(seq 1 200); do
      grep -q "first frame shown" "$log" && break
      sleep 0.05
    done
    grep -q "first frame shown" "$log" || { echo "$state: no first frame" >&2; cat "$log" >&2; exit 1; }
  fi
  sleep "$settle"
  kill -0 "$pid" 2>/dev/null || { echo "$state: the application ended" >&2; cat "$log" >&2; exit 1; }
  core=$(pgrep -P "$pid" -x DovrinCore | head -1 || true)

  switches "$pid" > "$home/switches.0"; c0=$(cpu_ticks "$pid")
  sleep "$secs"
  switches "$pid" > "$home/switches.1"; c1=$(cpu_ticks "$pid")

  echo "== $state"
  # The proxy rule reports "proxy:true" once the proxy runs.
  case "$state" in
    running | hidden) grep -q "proxy:true" "$log" || echo "   (the proxy did not start)" ;;
  esac
  if [ "$state" = hidden ]; then
    grep -qx '.*\] pause' "$log" && echo "   rendering paused" || echo "   (rendering not paused)"
  fi
  wakeups "$home/switches.0" "$home/switches.1" "$secs"
  awk -v c=$((c1 - c0)) -v hz="$tick_hz" -v t="$secs" \
    'BEGIN { printf "   CPU time: %d ms over %d s (%.3f %% of a core)\n", c * 1000 / hz, t, c * 100 / hz / t }'

  if [ "$strace_secs" -gt 0 ] && command -v strace > /dev/null; then
    out="$home/strace.txt"
    timeout -s INT "$strace_secs" strace -f -c -e trace=poll,ppoll,epoll_wait,epoll_pwait,select,pselect6 \
      -p "$pid" -o "$out" 2> /dev/null || true
    awk -v t="$strace_secs" '$NF ~ /^(poll|ppoll|epoll_wait|epoll_pwait|select|pselect6)$/ {
        n = ($4 ~ /^[0-9]+$/ ? $4 : $3); total += n; printf "   %s: %.2f calls/s (strace, %d s)\n", $NF, n / t, t }
      END { if (total == 0) printf "   poll: none in %d s (strace)\n", t }' "$out"
  fi

  printf '   resident: %s KiB (anonymous %s, files %s, shared memory %s)\n' \
    "$(status_kb "$pid" VmRSS)" "$(status_kb "$pid" RssAnon)" "$(status_kb "$pid" RssFile)" "$(status_kb "$pid" RssShmem)"
  echo "   largest mappings:"
  mappings "$pid" | sed 's/^/   /'

  kill "$pid" 2>/dev/null || true
  for _ in $(seq 1 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -9 "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -n "$core" ] && { kill "$core" 2>/dev/null || true; }
  pid=
  core=
done
