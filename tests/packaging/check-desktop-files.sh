#!/bin/sh
# Runs the desktop's own checkers on the desktop entry and the AppStream
# metadata that the build configured. Usage: check-desktop-files.sh DIR
set -eu
dir=$1
status=0
for entry in "$dir"/*.desktop; do
  # Hints and warnings count too: a clean entry prints nothing.
  report=$(desktop-file-validate "$entry" 2>&1) || status=1
  if [ -n "$report" ]; then echo "$report"; status=1; fi
done
for meta in "$dir"/*.metainfo.xml; do
  # --no-net: the screenshots are not fetched. Errors, warnings and infos
  # fail; pedantic remarks (an id with capitals) do not.
  report=$(appstreamcli validate --no-net --no-color "$meta" 2>&1) || status=1
  echo "$report"
  if echo "$report" | grep -q '^[EWI]:'; then status=1; fi
done
[ "$status" -eq 0 ] && echo "desktop entry and metadata are valid"
exit "$status"
