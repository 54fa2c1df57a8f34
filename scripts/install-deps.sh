#!/bin/sh
# Installs everything DovrinVPN needs to build, run and test on Debian 12.
# Idempotent: running it again only checks that the packages are present.
set -eu

PACKAGES="
build-essential cmake ninja-build ccache pkg-config lld
clang-14 libclang-rt-14-dev
qt6-base-dev qt6-base-dev-tools qt6-base-private-dev qt6-svg-dev qt6-declarative-dev qt6-webengine-dev qt6-webchannel-dev
libqt6svg6 qt6-qpa-plugins libgl-dev
qcoro-qt6-dev qtkeychain-qt6-dev
libyaml-cpp-dev libcmark-gfm-dev libcmark-gfm-extensions-dev libqrencode-dev zbar-tools
libbenchmark-dev
dbus dbus-x11 gnome-keyring at-spi2-core
gsettings-desktop-schemas dconf-service dconf-gsettings-backend libglib2.0-bin
libkf5config-bin
xvfb xauth libsm-dev fonts-dejavu-core fonts-noto-cjk fonts-noto-color-emoji
desktop-file-utils appstream file dpkg-dev
"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

missing=""
for p in $PACKAGES; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update
  # shellcheck disable=SC2086
  $SUDO apt-get install -y --no-install-recommends $missing
fi
