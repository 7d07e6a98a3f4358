#!/usr/bin/env bash
# Every program and library in FOLDER looks for libraries only in its own folder
# ($ORIGIN, or a folder named from it), never in an absolute folder such as the
# build's.
#   SearchPath_test.sh FOLDER
set -uo pipefail
folder=$1
command -v readelf > /dev/null || { echo "readelf is missing: skipped"; exit 77; }
checked=0
failed=0
for f in "$folder"/*; do
  [ -f "$f" ] && [ "$(head -c 4 "$f" | od -An -c | tr -d ' ')" = '177ELF' ] || continue
  checked=$((checked + 1))
  paths=$(readelf -d "$f" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]/\2/p')
  IFS=: read -ra entries <<< "$paths"
  for entry in "${entries[@]}"; do
    case "$entry" in
      '$ORIGIN' | '$ORIGIN/'*) ;;
      *) echo "$(basename "$f"): search path entry \"$entry\" (of \"$paths\")"; failed=1 ;;
    esac
  done
done
[ "$checked" -gt 0 ] || { echo "no program files in $folder"; exit 1; }
echo "$checked program files checked"
exit $failed
