#!/bin/sh
# Runs a command inside a private D-Bus session with its own home and dconf
# store, so the desktop's settings tools (gsettings, kwriteconfig) are tested
# for real without touching the user's settings.
set -eu
tmp=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-dbus.XXXXXX")
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_CACHE_HOME="$HOME/.cache"
export XDG_RUNTIME_DIR="$tmp/run"
export GSETTINGS_BACKEND=dconf
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
status=0
dbus-run-session -- "$@" || status=$?
exit "$status"
