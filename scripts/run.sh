#!/usr/bin/env bash
# Sets up what is missing, builds, and opens the bundled sample documents in the viewer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Only what runs here: the viewer, the machine's command interpreter and reg, and
# darvena-filter; the tests and benchmarks are the test command's.
bash scripts/build.sh -DDARVENA_TESTS=OFF -DDARVENA_BENCH=OFF Darvena darvena_cmd reg darvena-filter
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  # No display to open a window on: show what the viewer would show, on the terminal.
  echo "No display (neither DISPLAY nor WAYLAND_DISPLAY is set), so the viewer cannot open its window."
  echo "Instead, the bundled samples filtered by darvena-filter, the viewer's own filter engine:"
  show() {  # show MODE KEY FILE
    echo
    echo "== darvena-filter $1 \"$2\" $3"
    build/bin/darvena-filter "$1" --color=always "$2" "$3" || true
  }
  show --lines КОТ samples/notebook.txt
  show --paragraphs "ДОМ КОТ" samples/dictionary.txt
  show --paragraphs СЛОВАР samples/letter.rtf
  exit 0
fi
exec build/bin/Darvena.exe samples/*
