#!/bin/sh
# Authoring aid, not a build step: renders the application icon's PNG sizes
# for the hicolor theme from its SVG (apt-get install librsvg2-bin). The
# PNGs are kept in the repository beside the SVG.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
icons=$root/dist/linux/icons/hicolor
name=com.dovrinvpn.DovrinVPN
command -v rsvg-convert >/dev/null || { echo "needs rsvg-convert (apt-get install librsvg2-bin)" >&2; exit 1; }
for size in 16 22 24 32 48 64 128 256 512; do
  mkdir -p "$icons/${size}x$size/apps"
  rsvg-convert -w "$size" -h "$size" "$icons/scalable/apps/$name.svg" -o "$icons/${size}x$size/apps/$name.png"
done
