#!/usr/bin/env bash
# Installs the built product into a temporary prefix and uses it as a user would.
#   InstallTree_test.sh BUILD_FOLDER SAMPLES_FOLDER
set -uo pipefail
build=$1
samples=$2
work=$(mktemp -d)
viewer_pid=
cleanup() {
  [ -n "$viewer_pid" ] && kill -9 "$viewer_pid" 2> /dev/null
  rm -rf "$work"
}
trap cleanup EXIT
failed=0
fail() {
  echo "FAILED: $*"
  failed=1
}

prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log" 2>&1 ||
  { cat "$work/install.log"; echo "FAILED: cmake --install"; exit 1; }

# The files, where a user and the desktop look for them.
for f in bin/darvena bin/darvena-filter lib/darvena/Darvena.exe lib/darvena/riched32.dll \
  lib/darvena/cmd.exe lib/darvena/reg lib/darvena/setup.exe lib/darvena/Uninstall.exe \
  share/applications/ru.vel.Darvena.desktop share/metainfo/ru.vel.Darvena.metainfo.xml \
  share/icons/hicolor/scalable/apps/ru.vel.Darvena.svg share/man/man1/darvena.1 \
  share/man/man1/darvena-filter.1 share/doc/Darvena/LICENSE; do
  [ -e "$prefix/$f" ] || fail "$f is not installed"
done
[ "$(readlink -f "$prefix/bin/darvena")" = "$(readlink -f "$prefix/lib/darvena/Darvena.exe")" ] ||
  fail "bin/darvena does not lead to lib/darvena/Darvena.exe"
# The sealed programs are installed byte for byte.
for p in Darvena.exe setup.exe Uninstall.exe; do
  cmp -s "$build/bin/$p" "$prefix/lib/darvena/$p" || fail "$p differs from the built one"
done

# The validators of the desktop.
desktop-file-validate "$prefix/share/applications/ru.vel.Darvena.desktop" ||
  fail "desktop-file-validate"
appstreamcli validate --no-net "$prefix/share/metainfo/ru.vel.Darvena.metainfo.xml" ||
  fail "appstreamcli validate"

# The man pages render, each with its program's options.
for page in darvena:--version darvena-filter:--paragraphs; do
  name=${page%%:*}
  option=${page#*:}
  text=$(LANG=C.UTF-8 MANWIDTH=80 man -l "$prefix/share/man/man1/$name.1" 2> "$work/man.err")
  [ -s "$work/man.err" ] && { cat "$work/man.err"; fail "man -l $name.1 warns"; }
  grep -q -- "$option" <<< "$text" || fail "man -l $name.1 does not show $option"
done

# The programs, started from a folder of their own, by the names a user types.
export DARVENA_MACHINE=$work/machine
export DARVENA_MSGBOX_TRANSCRIPT=$work/boxes
mkdir -p "$work/elsewhere"
cd "$work/elsewhere" || exit 1
out=$("$prefix/bin/darvena-filter" --version) || fail "darvena-filter --version ends with $?"
grep -q '1\.4\.0\.6' <<< "$out" || fail "darvena-filter --version says \"$out\""
out=$("$prefix/bin/darvena" --version) || fail "darvena --version ends with $?"
grep -q '1\.4 beta 7' <<< "$out" || fail "darvena --version says \"$out\""
out=$("$prefix/bin/darvena" --help) || fail "darvena --help ends with $?"
grep -q -- '--version' <<< "$out" || fail "darvena --help says \"$out\""
[ -e "$DARVENA_MACHINE" ] && fail "--help or --version touched the machine"

out=$("$prefix/bin/darvena-filter" --lines кот "$samples/notebook.txt")
[ -n "$out" ] || fail "the installed darvena-filter finds nothing in a sample"

# The viewer opens a sample and keeps running; the machine has its system programs.
cp "$samples/notebook.txt" "$work/elsewhere/"
"$prefix/bin/darvena" notebook.txt &
viewer_pid=$!
sleep 5
if ! kill -0 "$viewer_pid" 2> /dev/null; then
  wait "$viewer_pid"
  fail "the installed viewer ended at once (exit code $?)"
fi
[ -s "$DARVENA_MSGBOX_TRANSCRIPT" ] && { cat "$DARVENA_MSGBOX_TRANSCRIPT"; fail "message boxes"; }
for tool in cmd.exe reg.exe; do
  [ -f "$DARVENA_MACHINE/drive_c/Windows/System32/$tool" ] ||
    fail "the machine has no System32/$tool"
done

[ $failed -eq 0 ] && echo "the installed product works"
exit $failed
