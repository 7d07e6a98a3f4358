#!/usr/bin/env bash
# bash bench/run-bench.sh [MEGABYTES...]   (default: 10 100 500)
#
# Sets darvena-filter against ripgrep (rg -i -F), GNU grep (grep -i -F) and, for
# paragraphs, perl -00 on generated Windows-1251 corpora of the given sizes: a rare
# key, a frequent one (about one line or paragraph in ten) and one on nearly every
# line, each as one word and as three words, filtering lines (the notebook corpus)
# and paragraphs (the dictionary corpus). Every task is first checked to give the
# same lines on every side; then the sides are timed in turn, run after run, so
# that a load on the machine falls on all of them alike. Each figure is a median;
# the table goes to bench/RESULTS.md (or $RESULTS).
#
# The peers read a UTF-8 copy of each corpus with LF line breaks, the form they
# handle best; darvena-filter reads the Windows-1251 document itself, CR LF and all,
# as the viewer does. Three words are three peers in a pipe (each keeps what the
# one before it kept), as the filter's passes do.
#
# Needs: ripgrep and GNU time (/usr/bin/time), which scripts/deps.sh installs
# (ripgrep is installed here too when missing), grep, perl and iconv.
# Environment: RUNS (runs per figure; default 5 below 100 MB, 3 from there on),
# SLOW_RUNS (runs of a peer that takes over ten seconds; default 1), BENCH_DIR
# (scratch folder, default /tmp/darvena-filter-bench), RESULTS.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(10 100 500)
work=${BENCH_DIR:-/tmp/darvena-filter-bench}
results=${RESULTS:-$root/bench/RESULTS.md}
export LC_ALL=C.UTF-8
export DARVENA_MACHINE=$work/machine

if ! command -v rg >/dev/null 2>&1; then
  echo "Installing ripgrep, the peer of the line filter"
  if [ "$(id -u)" -eq 0 ]; then as_root=(); else as_root=(sudo); fi
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y -qq ripgrep
fi
for tool in grep perl iconv /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "run-bench: $tool is missing" >&2; exit 1; }
done

if [ ! -f build/build.ninja ]; then
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDARVENA_WERROR=ON >/dev/null
fi
cmake --build build --parallel 2 --target darvena-filter darvena-corpus >/dev/null
bin=$root/build/bin
filter=$bin/darvena-filter
mkdir -p "$work"

# The keys. Rare: a few dozen lines in 100 MB. Frequent: about one line in ten of
# the notebook, one paragraph in eight of the dictionary. Every: a letter on
# nearly every line (87% of the notebook's lines) and in every paragraph.
declare -A key
key[lines,rare,1]="графатаость"
key[lines,frequent,1]="что"
key[lines,every,1]="о"
key[lines,rare,3]="графатаость он не"
key[lines,frequent,3]="что он не"
key[lines,every,3]="о е а"
key[paragraphs,rare,1]="графатаость"
key[paragraphs,frequent,1]="суббота"
key[paragraphs,every,1]="о"
key[paragraphs,rare,3]="графатаость он не"
key[paragraphs,frequent,3]="суббота он не"
key[paragraphs,every,3]="о е а"

TIMEFORMAT='%3R %3U %3S'
# The outputs go to a file (GNU grep stops at the first match when its output goes
# to /dev/null), in memory where there is a tmpfs: a key on every line writes as
# much as it reads, and a disk's write-back would swamp the figures.
sink=$work/measure.out
if [ -d /dev/shm ] && [ -w /dev/shm ]; then sink=/dev/shm/darvena-bench.out; fi
trap 'rm -f /dev/shm/darvena-bench.out' EXIT
# once NAME COMMAND: runs COMMAND (a shell command line) once, its output into the
# sink, and appends "wall user sys peak-kilobytes" to $work/NAME.times.
once() {
  local real user sys
  { time /usr/bin/time -f %M -o "$work/peak.out" sh -c "$2" >"$sink" 2>&1; } \
    2>"$work/time.out" || true
  read -r real user sys <"$work/time.out"
  # GNU time puts a line about a non-zero exit status in front of the figure.
  echo "$real $user $sys $(tail -1 "$work/peak.out")" >>"$work/$1.times"
}
# median NAME FIELD: the median of a field (1 wall, 2 user, 3 sys, 4 peak) of NAME's runs.
median() {
  local n
  n=$(wc -l <"$work/$1.times")
  cut -d' ' -f"$2" "$work/$1.times" | sort -g | sed -n "$(((n + 1) / 2))p"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }'; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
# cells NAME: "wall | user | sys | peak MB" of NAME's medians.
cells() { echo "$(median "$1" 1) | $(median "$1" 2) | $(median "$1" 3) | $(mb "$(median "$1" 4)")"; }

# same NAME FILE_A FILE_B: stops the run when two outputs differ.
same() {
  if ! cmp -s "$2" "$3"; then
    echo "run-bench: $1: darvena-filter and its peer give different lines ($2, $3)" >&2
    exit 1
  fi
}

# chain TOOL FILE WORDS...: the shell command that keeps FILE's lines holding every
# word, one TOOL (rg or grep) per word in a pipe.
chain() {
  local tool=$1 file=$2 first=1 command=""
  shift 2
  for word in "$@"; do
    if [ $first -eq 1 ]; then
      command="$tool -i -F '$word' '$file'"
      first=0
    else
      command="$command | $tool -i -F '$word'"
    fi
  done
  echo "$command"
}
# perl00 FILE WORDS...: the perl command that keeps FILE's paragraphs holding every word.
perl00() {
  local file=$1 test=""
  shift
  for word in "$@"; do test="$test${test:+ && }/$word/i"; done
  echo "perl -CSD -Mutf8 -00 -ne 'print if $test' '$file'"
}

rows=()
load_before=$(uptime | sed 's/.*load average: //')
for size in "${sizes[@]}"; do
  runs=${RUNS:-$([ "$size" -ge 100 ] && echo 3 || echo 5)}
  nb=$work/notebook-$size.txt
  dc=$work/dictionary-$size.txt
  echo "== $size MB (medians of $runs runs)"
  [ -f "$nb" ] || "$bin/darvena-corpus" notebook "$size" "$nb"
  [ -f "$dc" ] || "$bin/darvena-corpus" dictionary "$size" "$dc"
  for doc in "$nb" "$dc"; do
    [ -f "${doc%.txt}.u8" ] || iconv -f CP1251 -t UTF-8 "$doc" | tr -d '\r' >"${doc%.txt}.u8"
    cat "$doc" "${doc%.txt}.u8" >/dev/null # into the page cache
  done
  for unit in lines paragraphs; do
    if [ $unit = lines ]; then doc=$nb mode=-l; else doc=$dc mode=-p; fi
    u8=${doc%.txt}.u8
    for kind in rare frequent every; do
      for words in 1 3; do
        k=${key[$unit,$kind,$words]}
        read -r -a w <<<"$k"
        dcmd="'$filter' $mode --color=never '$k' '$doc'"
        rcmd=$(chain rg "$u8" "${w[@]}")
        if [ $unit = lines ]; then
          pcmd=$(chain grep "$u8" "${w[@]}")
          peer="grep -i -F"
        else
          pcmd=$(perl00 "$u8" "${w[@]}")
          peer="perl -00"
        fi
        # The same lines on every side (paragraphs: their lines, without the
        # empty lines between them).
        sh -c "$dcmd" 2>/dev/null | grep -v '^$' >"$work/d.out" || true
        sh -c "$pcmd" 2>/dev/null | grep -v '^$' >"$work/p.out" || true
        same "$size MB $unit $kind '$k' ($peer)" "$work/d.out" "$work/p.out"
        if [ $unit = lines ]; then
          sh -c "$rcmd" >"$work/r.out" || true
          same "$size MB $unit $kind '$k' (rg)" "$work/d.out" "$work/r.out"
        fi
        found=$(wc -l <"$work/d.out")
        rm -f "$work"/{d,r,p}.times
        slow=0
        for ((i = 0; i < runs; i++)); do
          once d "$dcmd"
          once r "$rcmd"
          # A peer that takes over ten seconds runs SLOW_RUNS times only.
          if [ $slow -eq 0 ] || [ "$i" -lt "${SLOW_RUNS:-1}" ]; then
            once p "$pcmd"
            slow=$(awk -v t="$(tail -1 "$work/p.times" | cut -d' ' -f1)" 'BEGIN { print (t > 10) }')
          fi
        done
        dw=$(median d 1)
        syspct=$(awk -v s="$(median d 3)" -v w="$dw" 'BEGIN { if (w > 0) printf "%.0f%%", 100 * s / w; else print "-" }')
        rows+=("| $size | $unit | $kind | $k | $found | $(cells d) | $syspct | $(cells r) | $(cells p) | $(ratio "$dw" "$(median r 1)") | $(ratio "$dw" "$(median p 1)") |")
        echo "  $unit $kind '$k': darvena ${dw}s, rg $(median r 1)s, $peer $(median p 1)s"
      done
    done
  done
done
load_after=$(uptime | sed 's/.*load average: //')

cpu_model=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//')
mem_total=$(awk '/MemTotal/ { printf "%.1f GB", $2 / 1048576 }' /proc/meminfo)
{
  echo "# darvena-filter against its peers"
  echo
  echo "A run of \`bash bench/run-bench.sh ${sizes[*]}\` on $(date -u '+%Y-%m-%d %H:%M UTC')."
  echo
  echo "Machine: $(nproc) cores ($cpu_model), $mem_total of memory, $(uname -sr);"
  echo "$(rg --version | sed -n 1p), $(grep --version | head -1), perl $(perl -e 'print $^V')."
  echo "Load average (1, 5, 15 minutes) before the run: $load_before; after: $load_after."
  echo "The cores are shared with other work; the sides were timed in turn, run after"
  echo "run, so that a load falls on all of them alike. Outputs went to a file in $(dirname "$sink")."
  echo
  echo "darvena-filter reads the Windows-1251 corpus (CR LF) where it lies; each peer reads"
  echo "a UTF-8 copy with LF line breaks. Three words are three peers in a pipe. Every"
  echo "task was first checked to give the same lines on every side (for paragraphs,"
  echo "darvena-filter against perl -00; rg, which has no paragraphs, is timed on the same"
  echo "file for the pace of a line search of the same words)."
  echo
  echo "Times in seconds (wall, user, system), peak memory in MB, medians; \"kept\" is"
  echo "the number of lines kept; \"sys\" is darvena-filter's system time over its wall"
  echo "time. Ratios are darvena-filter's wall time over the peer's: below 1 it is ahead."
  echo
  echo "| MB | unit | key | words | kept | darvena wall | user | sys | peak | sys/wall | rg wall | user | sys | peak | grep / perl wall | user | sys | peak | vs rg | vs grep / perl |"
  echo "| --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- | --- |"
  printf '%s\n' "${rows[@]}"
} >"$results"
echo "Written to $results"
