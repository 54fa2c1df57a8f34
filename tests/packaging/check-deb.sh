#!/bin/sh
# Builds the Debian package from the build folder with CPack into a scratch
# folder and checks its control data and contents. Usage: check-deb.sh BUILD_DIR CPACK
set -eu
build=$1
cpack=$2
out=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-deb.XXXXXX")
trap 'rm -rf "$out"' EXIT
(cd "$build" && "$cpack" -G DEB -B "$out" >"$out/cpack.log" 2>&1) || { cat "$out/cpack.log"; exit 1; }
deb=$(ls "$out"/dovrinvpn_*.deb)

fail() { echo "FAIL: $*"; status=1; }
status=0
field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = dovrinvpn ] || fail "package name $(field Package)"
[ "$(field Architecture)" = "$(dpkg --print-architecture)" ] || fail "architecture $(field Architecture)"
# dpkg-shlibdeps read the libraries off the programs.
depends=$(field Depends)
for lib in libqt6widgets6 libqt6network6 libqt6svg6 libqt6keychain1 libqrencode4 libcmark-gfm libqt6webenginewidgets6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
contents=$(dpkg-deb -c "$deb")
for f in ./usr/bin/dovrinvpn ./usr/lib/dovrinvpn/DovrinVPN ./usr/lib/dovrinvpn/libdovrin_script.so ./usr/lib/dovrinvpn/libdovrin_web.so \
    ./usr/share/applications/com.dovrinvpn.DovrinVPN.desktop \
    ./usr/share/metainfo/com.dovrinvpn.DovrinVPN.metainfo.xml \
    ./usr/share/icons/hicolor/scalable/apps/com.dovrinvpn.DovrinVPN.svg ./usr/share/doc/dovrinvpn/copyright; do
  echo "$contents" | grep -q " $f\( \|$\)" || fail "the package lacks $f"
done
echo "$contents" | grep -q "DovrinCore" && fail "the package holds a DovrinCore"
# Files belong to root, as dpkg installs them.
echo "$contents" | awk '$2 != "root/root" { bad = 1 } END { exit bad }' || fail "files not owned by root"
[ "$status" -eq 0 ] && echo "package $(basename "$deb"): $(du -h "$deb" | cut -f1), Depends: $depends"
exit "$status"
