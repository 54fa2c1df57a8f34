#!/bin/sh
# Installs the build into a scratch prefix and checks what a desktop needs
# of it. Usage: check-install.sh BUILD_DIR CMAKE
set -eu
build=$1
cmake=$2
prefix=$(mktemp -d "${TMPDIR:-/tmp}/dovrin-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 || { cat "$prefix.log"; rm -f "$prefix.log"; exit 1; }
rm -f "$prefix.log"

id=com.dovrinvpn.DovrinVPN
fail() { echo "FAIL: $*"; status=1; }
status=0
for f in lib/dovrinvpn/DovrinVPN lib/dovrinvpn/libdovrin_script.so lib/dovrinvpn/libdovrin_web.so \
    share/applications/$id.desktop share/metainfo/$id.metainfo.xml \
    share/icons/hicolor/scalable/apps/$id.svg share/doc/dovrinvpn/copyright share/doc/dovrinvpn/changelog.gz; do
  [ -s "$prefix/$f" ] || fail "$f is not installed"
done
for size in 16 22 24 32 48 64 128 256 512; do
  png="$prefix/share/icons/hicolor/${size}x$size/apps/$id.png"
  [ -s "$png" ] || { fail "no ${size}px icon"; continue; }
  # Width and height from the PNG header (bytes 16-23).
  dims=$(od -An -tu1 -j16 -N8 "$png" | awk '{ print $3 * 256 + $4 "x" $7 * 256 + $8 }')
  [ "$dims" = "${size}x$size" ] || fail "the ${size}px icon is $dims"
done
# The stand-ins stay in the build folder.
for f in DovrinCore panel-standin; do
  [ -e "$prefix/lib/dovrinvpn/$f" ] && fail "the stand-in $f is installed"
done
[ "$(readlink "$prefix/bin/dovrinvpn")" = "../lib/dovrinvpn/DovrinVPN" ] || fail "bin/dovrinvpn does not link to the application"
# The application carries the library's code; the modules take the names
# they need from it when they load. Each module is bound in full to the
# installed program (every name looked up at once: a missing one ends the
# program with a lookup error).
[ -e "$prefix/lib/dovrinvpn/libdovrin.so" ] && fail "libdovrin.so is installed, though nothing installed loads it"
for m in libdovrin_script.so libdovrin_web.so; do
  env -u LD_LIBRARY_PATH LD_BIND_NOW=1 LD_PRELOAD="$prefix/lib/dovrinvpn/$m" ASAN_OPTIONS=verify_asan_link_order=0:detect_leaks=0 \
    "$prefix/bin/dovrinvpn" --version > /dev/null 2> "$prefix.bind" || fail "$m does not bind to the installed program: $(head -3 "$prefix.bind")"
done
rm -f "$prefix.bind"
# Everything installed is linked alike, by GNU ld with packed relative
# relocations, whatever linkers the build machine has. GNU ld leaves no mark
# of its own: lld and mold name themselves in .comment beside the
# compiler, gold leaves a note.
for f in DovrinVPN libdovrin_script.so libdovrin_web.so; do
  elf="$prefix/lib/dovrinvpn/$f"
  [ -s "$elf" ] || continue
  marks=$(readelf -p .comment "$elf" 2>/dev/null | sed -n 's/^ *\[ *[0-9a-f]*\] *//p' | grep -v '^GCC: ' || true)
  [ -z "$marks" ] || fail "$f was linked by another linker than GNU ld: $marks"
  readelf -S "$elf" | grep -q '\.note\.gnu\.gold-version' && fail "$f was linked by gold"
  readelf -d "$elf" | grep -q '(RELR)' || fail "$f has no packed relative relocations (-z pack-relative-relocs)"
done

# The installed program finds its libraries by itself (no build paths).
version=$(env -u LD_LIBRARY_PATH "$prefix/bin/dovrinvpn" --version) || fail "the installed program does not start"
if ldd "$prefix/lib/dovrinvpn/DovrinVPN" | grep -q "$build"; then fail "the installed program loads libraries from the build folder"; fi
# The metadata's newest release and the changelog's are this version; the
# entry names the icon and the window class.
newest=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' "$prefix/share/metainfo/$id.metainfo.xml" | head -1)
[ "$version" = "DovrinVPN $newest" ] || fail "the program says '$version', the metadata's newest release is '$newest'"
changelog=$(gzip -dc "$prefix/share/doc/dovrinvpn/changelog.gz" | head -1)
case "$changelog" in "dovrinvpn ($newest) "*) ;; *) fail "the changelog starts with '$changelog'" ;; esac
grep -qx "Icon=$id" "$prefix/share/applications/$id.desktop" || fail "the entry names another icon"
grep -qx "StartupWMClass=DovrinVPN" "$prefix/share/applications/$id.desktop" || fail "the entry names another window class"
grep -qx "Exec=dovrinvpn" "$prefix/share/applications/$id.desktop" || fail "the entry starts another program"
[ "$status" -eq 0 ] && echo "install into a scratch prefix: all files in place"
exit "$status"
