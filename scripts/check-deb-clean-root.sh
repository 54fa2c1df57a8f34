#!/bin/sh
# Installs the Debian package into a clean Debian 12 root and starts the
# application there under Xvfb: its window must show, carry the window class
# that the desktop entry names, and the missing core must be reported. Needs
# root, debootstrap and Debian's package mirror; not part of CI (it
# downloads a system). Usage:
#   scripts/check-deb-clean-root.sh [PACKAGE.deb]
# Without a package it builds one from build/release with CPack. The root is
# kept under build/deb-root (a fresh copy of a cached bootstrap per run);
# the screen is left in build/deb-root/screen.xwd (and .png with ImageMagick).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
[ "$(id -u)" -eq 0 ] || { echo "needs root (debootstrap, chroot)" >&2; exit 1; }
command -v debootstrap >/dev/null || { echo "needs debootstrap (apt-get install debootstrap)" >&2; exit 1; }
mirror=${DOVRIN_DEBIAN_MIRROR:-http://deb.debian.org/debian}
work="$root/build/deb-root"
mkdir -p "$work"

deb=${1:-}
if [ -z "$deb" ]; then
  (cd "$root/build/release" && cpack -G DEB -B "$work/package" >/dev/null)
  deb=$(ls "$work"/package/dovrinvpn_*.deb | head -1)
fi
deb=$(cd "$(dirname "$deb")" && pwd)/$(basename "$deb")

# One bootstrap, kept as a tarball: each run starts from a clean copy of it.
base="$work/bookworm-minbase.tgz"
if [ ! -s "$base" ]; then
  debootstrap --variant=minbase --make-tarball="$base" bookworm "$work/tarball-tmp" "$mirror"
  rm -rf "$work/tarball-tmp"
fi
sysroot="$work/root"
umount_all() {
  for m in dev/pts dev proc sys; do mountpoint -q "$sysroot/$m" && umount -l "$sysroot/$m"; done
  return 0
}
umount_all
rm -rf "$sysroot"
debootstrap --variant=minbase --unpack-tarball="$base" bookworm "$sysroot" "$mirror"
trap umount_all EXIT
mount -t proc proc "$sysroot/proc"
mount -t sysfs sys "$sysroot/sys"
mount --bind /dev "$sysroot/dev"
mount --bind /dev/pts "$sysroot/dev/pts"
cp /etc/resolv.conf "$sysroot/etc/resolv.conf"
cp "$deb" "$sysroot/tmp/"

in_root() { chroot "$sysroot" /usr/bin/env -i HOME=/root PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 "$@"; }
in_root apt-get update
# The package as a user installs it (recommended packages included), and
# the tools this check looks through.
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y "/tmp/$(basename "$deb")"
in_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends xvfb xauth x11-utils

cat >"$sysroot/tmp/start.sh" <<'INNER'
#!/bin/sh
# Inside the root: start the installed application and look at its window.
set -u
dovrinvpn >/tmp/app.log 2>&1 &
app=$!
window=""
for _ in $(seq 1 60); do
  window=$(xwininfo -root -tree | awk '/"DovrinVPN"/ && /[0-9]+x[0-9]+\+/ { print $1; exit }')
  [ -n "$window" ] && break
  sleep 0.5
done
sleep 5
status=0
if [ -z "$window" ]; then
  echo "FAIL: no DovrinVPN window"; status=1
else
  class=$(xprop -id "$window" WM_CLASS | sed 's/.*= //')
  wanted=$(sed -n 's/^StartupWMClass=//p' /usr/share/applications/com.dovrinvpn.DovrinVPN.desktop)
  echo "window $window, WM_CLASS $class, the entry's StartupWMClass $wanted"
  case "$class" in *"\"$wanted\"") ;; *) echo "FAIL: window class differs from the entry"; status=1 ;; esac
fi
kill -0 "$app" 2>/dev/null || { echo "FAIL: the application exited"; status=1; }
cp /tmp/Xvfb_screen0 /tmp/screen.xwd 2>/dev/null || true
kill "$app" 2>/dev/null
wait "$app" 2>/dev/null
grep -q "DovrinCore is missing" /tmp/app.log || { echo "FAIL: the missing core was not reported"; status=1; }
echo "--- application log"; cat /tmp/app.log
exit $status
INNER
chmod +x "$sysroot/tmp/start.sh"
status=0
in_root xvfb-run -a -s "-screen 0 1280x800x24 -fbdir /tmp" /tmp/start.sh || status=$?
if [ -s "$sysroot/tmp/screen.xwd" ]; then
  cp "$sysroot/tmp/screen.xwd" "$work/screen.xwd"
  if command -v convert >/dev/null && convert "$work/screen.xwd" "$work/screen.png" 2>/dev/null; then
    echo "screen: $work/screen.png"
  fi
fi
[ "$status" -eq 0 ] && echo "installed in a clean Debian 12 root: the window shows"
exit "$status"
