#!/bin/sh
# Installs what is needed, builds, and starts DovrinVPN. Without a display it
# starts under Xvfb. Where no real DovrinCore lies beside the application, the
# stand-in core is used.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRIN_BUILD_TESTS=OFF -DDOVRIN_BUILD_BENCH=OFF
app="$root/build/release/bin/DovrinVPN"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
fi
exec "$app" "$@"
