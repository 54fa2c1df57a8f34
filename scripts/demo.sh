#!/bin/sh
# A demonstration on this machine, without the real service: builds the
# release configuration, starts the stand-in panel on loopback and the
# application pointed at it with --config-source; the stand-in core
# (tools/DovrinCore, built beside the application) answers as the core and
# forwards no traffic. It all runs in a scratch home inside a private D-Bus
# session with its own keyring and settings store, so the desktop's proxy
# settings, keyring and the application's own settings stay untouched.
# Without a display it starts under Xvfb.
#   scripts/demo.sh [application options...]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
# DOVRIN_DEMO_BUILD names another build folder (one with sanitizers, say).
bin="${DOVRIN_DEMO_BUILD:-$root/build/release}/bin"

if [ -z "${DOVRIN_IN_DEMO:-}" ]; then
  if [ -z "${DOVRIN_DEMO_NO_BUILD:-}" ]; then
    "$root/scripts/install-deps.sh"
    "$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRIN_BUILD_TESTS=OFF -DDOVRIN_BUILD_BENCH=OFF
  fi
  export DOVRIN_IN_DEMO=1
  exec dbus-run-session -- "$0" "$@"
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-demo.XXXXXX")
panel=""
cleanup() {
  [ -n "$panel" ] && kill "$panel" 2>/dev/null || true
  rm -rf "$tmp"
}
trap cleanup EXIT
# The display stays reachable after HOME and XDG_RUNTIME_DIR change.
if [ -z "${XAUTHORITY:-}" ] && [ -f "$HOME/.Xauthority" ]; then export XAUTHORITY="$HOME/.Xauthority"; fi
case "${WAYLAND_DISPLAY:-}" in
  "" | /*) ;;
  *) export WAYLAND_DISPLAY="${XDG_RUNTIME_DIR:-/run/user/$(id -u)}/$WAYLAND_DISPLAY" ;;
esac
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run" GSETTINGS_BACKEND=dconf
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# The keyring that keeps the panel token for this session only.
printf 'demo' | gnome-keyring-daemon --unlock --components=secrets >/dev/null

# The stand-in announces this very version, so no update dialog opens.
version=$("$bin/DovrinVPN" --version | cut -d' ' -f2)
"$bin/panel-standin" --data "{\"manifest\": {\"version\": \"$version\", \"body\": \"\"}}" >"$tmp/panel.out" &
panel=$!
tries=0
while ! port=$(head -n 1 "$tmp/panel.out" 2>/dev/null) || [ -z "$port" ]; do
  tries=$((tries + 1))
  [ "$tries" -lt 100 ] || { echo "the stand-in panel did not start" >&2; exit 1; }
  sleep 0.1
done
source="http://127.0.0.1:$port/ConFigOss.json"

# The account the stand-in panel knows (tools/panel-standin/routes_panel.cpp).
cat <<MSG

DovrinVPN demonstration
  stand-in panel:  http://127.0.0.1:$port (remote configuration $source)
  stand-in core:   $bin/DovrinCore (answers as the core, forwards no traffic)
  sign in with:    e-mail  user@example.com
                   password  password123
Then press the start button on the dashboard. The language button at the top
left of the sign-in page switches the language. Closing the window hides it
to the tray; quit from the tray menu, or with Ctrl+C here.

MSG

app="$bin/DovrinVPN"
# In the background the application ignores Ctrl+C; the trap asks it to
# quit instead (SIGTERM), so it switches the proxy off and ends the core.
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  xvfb-run -a -s "-screen 0 1280x800x24" "$app" --config-source "$source" "$@" &
else
  "$app" --config-source "$source" "$@" &
fi
running=$!
trap 'kill -TERM "$running" 2>/dev/null' INT TERM
status=0
wait "$running" || status=$?
# Interrupted: wait for the orderly exit the signal started.
while kill -0 "$running" 2>/dev/null; do wait "$running" || status=$?; done
exit "$status"
