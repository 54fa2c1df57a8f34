#!/bin/sh
# Runs a command on a private X display and D-Bus session, where Qt's
# accessibility bridge joins the desktop's accessibility bus (at-spi2) as it
# does under a screen reader: the test listens there as one would.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-atspi.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
# A screen reader sets the bus's enabled flag; this tells Qt without one.
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export QT_QPA_PLATFORM=xcb
status=0
# An unlocked Secret Service too, as on a desktop: signing in stores the
# token there instead of asking for a keyring password.
xvfb-run -a -s "-screen 0 1280x1024x24" dbus-run-session -- sh -c \
  'printf test | gnome-keyring-daemon --unlock --components=secrets >/dev/null && exec "$@"' sh "$@" || status=$?
exit "$status"
