#!/usr/bin/env bash
# bash bench/run-viewer-bench.sh [MEGABYTES...]   (default: 100)
#
# Opens a generated Windows-1251 dictionary of each size in the viewer's main window
# (offscreen), as the user would, several times: loads it, filters it, shows the
# whole text again and switches tabs. Writes the medians against the budgets and
# against peers measured in the same runs (iconv, ripgrep, and glogg, the Qt log
# viewer, when it is installed) to bench/VIEWER-RESULTS.md (or $RESULTS), then how
# the window lets messages through while it loads and filters a document, and how a
# long filter run answers its cancel button. The UTF-8 load is measured at 100 MB
# when that size is among them, else at the first.
# Environment: RUNS (default 3), RESULTS, CANCEL_MB (default 50; 0 leaves it out).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=("$@")
[ ${#sizes[@]} -eq 0 ] && sizes=(100)
runs=${RUNS:-3}
cancel_mb=${CANCEL_MB:-50}
results=${RESULTS:-$root/bench/VIEWER-RESULTS.md}
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8
export DARVENA_MACHINE=${BENCH_DIR:-/tmp/darvena-bench}/machine

missing=()
command -v rg >/dev/null 2>&1 || missing+=(ripgrep)
command -v glogg >/dev/null 2>&1 || missing+=(glogg)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null || echo "could not install ${missing[*]}; going on without" >&2
fi
if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARVENA_WERROR=ON \
    -DDARVENA_BENCH=ON >/dev/null
fi
cmake --build build --parallel 2 --target viewer_bench viewer_cancel_bench >/dev/null

utf8_size=${sizes[0]}
for s in "${sizes[@]}"; do [ "$s" = 100 ] && utf8_size=100; done
load_before=$(cut -d' ' -f1-3 /proc/loadavg)

# lines_SIZE: the result lines of the runs at SIZE megabytes.
declare -A lines
for s in "${sizes[@]}"; do
  flag=--no-utf8
  [ "$s" = "$utf8_size" ] && flag=
  for ((i = 0; i < runs; i++)); do
    line=$(build/bin/viewer_bench "$s" $flag 2>/dev/null | sed -n 's/^result //p')
    lines[$s]+="$line"$'\n'
  done
done
cancel_lines=()
if [ "$cancel_mb" != 0 ]; then
  for ((i = 0; i < runs; i++)); do
    cancel_lines+=("$(build/bin/viewer_cancel_bench "$cancel_mb" 2>/dev/null | sed -n 's/^result //p')")
  done
fi
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

# median NAME [LINES]: the median over the runs of the field NAME.
median() {
  printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
# largest NAME LINES: the largest value of the field NAME over the runs.
largest() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p" | sort -g | tail -1; }
# total NAME LINES: the sum of the field NAME over the runs.
total() { printf '%s\n' "$2" | tr ' ' '\n' | sed -n "s/^$1=//p" | awk '{ s += $1 } END { print s + 0 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b <= 0) print "–"; else printf "%.2f", a / b }'; }
cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
{
  echo "# The viewer's window on a large document"
  echo
  echo "A run of \`bash bench/run-viewer-bench.sh ${sizes[*]}\` on $(date -u '+%Y-%m-%d %H:%M UTC'):"
  echo "a generated Windows-1251 dictionary of each size opened in the main window (offscreen),"
  echo "filtered there, shown whole again and switched to from another tab; medians of $runs runs."
  echo "Machine: $(nproc) cores ($cpu_model); load average $load_before before the runs,"
  echo "$load_after after (a load near 1 is the bench itself; above it, other work ran beside it: compare the ratios, which"
  echo "set each figure against a peer measured in the same run)."
  for s in "${sizes[@]}"; do
    l=${lines[$s]}
    load=$(median load "$l") filter=$(median filter "$l") oneword=$(median oneword "$l")
    iconv=$(median iconv "$l") rg=$(median rg "$l") rg2=$(median rg2 "$l")
    whole=$(median whole "$l") tab=$(median tab "$l") peak=$(median peak "$l")
    peaktotal=$(median peaktotal "$l") glogg=$(median glogg "$l") gloggpeak=$(median gloggpeak "$l")
    echo
    echo "## $s MB"
    echo
    echo "| phase | the window (s) | peer | peer (s) | ratio | budget | of the budget |"
    echo "| --- | --- | --- | --- | --- | --- | --- |"
    echo "| loading (read, convert, index, count lines) | $load | iconv to UTF-8 | $iconv | $(ratio "$load" "$iconv") | | |"
    if awk -v g="$glogg" 'BEGIN { exit !(g > 0) }'; then
      echo "| the same | $load | glogg opening the file | $glogg | $(ratio "$load" "$glogg") | ≤ glogg | $(ratio "$load" "$glogg") |"
    fi
    echo "| two-word run (\"КОТ ПЁС\", paragraphs) | $filter | rg \| rg | $rg2 | $(ratio "$filter" "$rg2") | | |"
    echo "| one-word search over the text | $oneword | rg -i -F -c | $rg | $(ratio "$oneword" "$rg") | 2× rg | $(ratio "$(ratio "$oneword" "$rg")" 2) |"
    echo "| \"Показать весь текст\" after the run | $whole | | | | 0.1 s | $(ratio "$whole" 0.1) |"
    echo "| switching to its tab (whole text shown) | $tab | | | | 0.1 s | $(ratio "$tab" 0.1) |"
    echo
    if awk -v g="$gloggpeak" 'BEGIN { exit !(g > 0) }'; then
      glogg_note="; glogg's peak opening the file, the whole process: ${gloggpeak}×"
    else
      glogg_note="; glogg not installed"
    fi
    echo "Peak memory of the load and the two-word run: ${peak}× the file's size over the empty"
    echo "window, ${peaktotal}× with it (budget 1.5×)$glogg_note."
  done

  if [ ${#sizes[@]} -gt 1 ]; then
    echo
    echo "## From size to size"
    echo
    echo "| size (MB) | loading (s per 100 MB) | two-word run (s per 100 MB) | whole text (s) | tab switch (s) | peak memory (× the file) |"
    echo "| --- | --- | --- | --- | --- | --- |"
    for s in "${sizes[@]}"; do
      l=${lines[$s]}
      per100() { awk -v t="$1" -v m="$s" 'BEGIN { printf "%.3f", t * 100 / m }'; }
      echo "| $s | $(per100 "$(median load "$l")") | $(per100 "$(median filter "$l")") | $(median whole "$l") | $(median tab "$l") | $(median peak "$l") |"
    done
  fi

  l=${lines[$utf8_size]}
  megabytes=$utf8_size
  load=$(median load "$l") loadu8=$(median loadu8 "$l") iconvback=$(median iconvback "$l")
  detect=$(median detect "$l") detectbad=$(median detectbad "$l") u8mb=$(median u8mb "$l")
  # The check's time on $megabytes MB of UTF-8 (the copy is larger: Cyrillic takes two bytes).
  per_mb() { awk -v t="$1" -v mb="$u8mb" -v m="$megabytes" 'BEGIN { printf "%.3f", t * m / mb }'; }
  detect100=$(per_mb "$detect") detectbad100=$(per_mb "$detectbad")
  echo
  echo "## UTF-8"
  echo
  echo "The $megabytes MB dictionary converted to UTF-8, $u8mb MB ($(ratio "$loadu8" "$load")× the Windows-1251 load);"
  echo "the encoding check's times are scaled to $megabytes MB of UTF-8, the size the load is measured at:"
  echo
  echo "| phase | the window (s) | peer | peer (s) | ratio | budget | of the budget |"
  echo "| --- | --- | --- | --- | --- | --- | --- |"
  echo "| loading the UTF-8 copy | $loadu8 | iconv -f utf-8 -t cp1251 | $iconvback | $(ratio "$loadu8" "$iconvback") | | |"
  echo "| encoding check of UTF-8 ($detect s on the copy) | $detect100 | the Windows-1251 load | $load | $(ratio "$detect100" "$load") | 0.10 | $(ratio "$(ratio "$detect100" "$load")" 0.10) |"
  echo "| the same with one bad last byte, read as Windows-1251 ($detectbad s on the copy) | $detectbad100 | the Windows-1251 load | $load | $(ratio "$detectbad100" "$load") | 0.10 | $(ratio "$(ratio "$detectbad100" "$load")" 0.10) |"

  if [ ${#cancel_lines[@]} -gt 0 ]; then
    c=$(printf '%s\n' "${cancel_lines[@]}")
    echo
    echo "## Messages during long work, and cancelling a long run"
    echo
    echo "\`build/bin/viewer_cancel_bench $cancel_mb\`: the $cancel_mb MB dictionary is loaded and filtered by \"О А\""
    echo "(millions of matches); a timer every 5 ms notes how long window messages waited. The"
    echo "peer, timed the same way for as long as the run took, is a plain loop that fills memory"
    echo "and lets messages through every 20 ms: what this machine allows any program (a virtual"
    echo "machine can hold a running thread up for tens of milliseconds, also in its processor"
    echo "time). Then \"Отмена\" is clicked at seven moments of the run. $runs runs:"
    echo
    echo "| what | measured | peer | budget |"
    echo "| --- | --- | --- | --- |"
    echo "| the run, uncancelled (median) | $(median run "$c") ms | | |"
    echo "| longest wait for messages during the run (median of the runs) | $(median wait "$c") ms | $(median peerwait "$c") ms | 50 ms |"
    echo "| the same, largest of the runs | $(largest wait "$c") ms | $(largest peerwait "$c") ms | 50 ms |"
    echo "| waits over 50 ms, all runs | $(total over "$c") | $(total peerover "$c") | 0 |"
    echo "| loading the document (median) | $(median load "$c") ms | | |"
    echo "| longest wait for messages while it loads (median of the runs) | $(median loadwait "$c") ms | | 50 ms |"
    echo "| from the click to the run ended, whole text back (largest) | $(largest cancelmax "$c") ms | | 200 ms |"
    echo "| the same, mean of the clicks (median of the runs) | $(median cancelmean "$c") ms | | |"
    echo "| \"Показать весь текст\" after the uncancelled run | $(largest restore "$c") ms | | |"
  fi
} >"$results"
cat "$results"
