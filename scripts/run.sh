#!/bin/sh
# Installs what is needed, builds, and starts DovrinVPN against the service's
# own addresses. Without a display it starts under Xvfb. The build folder holds
# the stand-in core beside the application; scripts/demo.sh adds the stand-in
# panel for a demonstration.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DDOVRIN_BUILD_TESTS=OFF -DDOVRIN_BUILD_BENCH=OFF
app="$root/build/release/bin/DovrinVPN"
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$app" "$@"
fi
exec "$app" "$@"
