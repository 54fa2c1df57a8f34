#!/bin/sh
# Runs a command inside a private D-Bus session with an unlocked gnome-keyring
# Secret Service, so credential code is tested against the real thing.
set -eu
if [ -z "${DOVRIN_IN_KEYRING:-}" ]; then
  export DOVRIN_IN_KEYRING=1
  exec dbus-run-session -- "$0" "$@"
fi
export HOME="${TMPDIR:-/tmp}/dovrin-keyring-home.$$"
mkdir -p "$HOME"
trap 'rm -rf "$HOME"' EXIT
printf 'test' | gnome-keyring-daemon --unlock --components=secrets >/dev/null
"$@"
