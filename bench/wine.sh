#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times quillmark-cli.exe strip under Wine against cut_win32.c, the same durable cut as cut.c
# written for Windows, cross-built and run under Wine in the same run. Both pay Wine's start-up
# once a run (with one wineserver kept running); the table also gives Wine's start-up alone
# (cut.exe on no file).
#   bash bench/wine.sh [--files N] [--size-kb KB] [--runs R]     default 500 files of 4 MB, 5 runs
# Needs the Windows build (scripts/build-windows.sh; build-windows/ or $QUILLMARK_WINDOWS_BUILD_DIR)
# and its Wine prefix, which scripts/test-windows.sh makes; hyperfine.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
files=500
size_kb=4096
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --size-kb) size_kb=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    *) echo "wine bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
command -v hyperfine >/dev/null || { echo "wine bench: needs hyperfine" >&2; exit 1; }
export QUILLMARK_WINDOWS_BUILD_DIR=$build
# The prefix belongs to the user the Windows stage runs its tests as.
[ "$(id -u)" = 0 ] && export QUILLMARK_WINE_USER=${QUILLMARK_WINE_USER:-nobody}
wine_run=$root/scripts/wine-run.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-wine-bench-XXXXXX")
# One wineserver for the whole run, kept up between the runs: else each run pays for starting one.
"$wine_run" wineserver -p
trap '"$wine_run" wineserver -k 2>/dev/null || true; rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir "$corpus"
i686-w64-mingw32-gcc -O2 -o "$work/cut.exe" "$here/cut_win32.c"
head -c $(( size_kb * 1024 )) /dev/urandom >"$work/audio"
{ printf 'TAG'; head -c 125 /dev/zero; } >"$work/tag"
for i in $(seq -w 1 "$files"); do cp "$work/audio" "$corpus/$i.mp3"; done
[ -n "${QUILLMARK_WINE_USER:-}" ] && chown -R "$QUILLMARK_WINE_USER": "$work"
true
audio_size=$(stat -c %s "$work/audio")
# A Windows command line holds some 32,000 characters: beyond a thousand names, cut.exe reads them
# from a list and quillmark-cli.exe walks the folder (--recursive).
floor_files="*.mp3"; ours_files="*.mp3"
if [ "$files" -gt 1000 ]; then
  (cd "$corpus" && ls) >"$work/names"
  floor_files="@$work/names"; ours_files="--recursive ."
fi
restore="truncate -s $audio_size *.mp3 && for f in *.mp3; do cat $work/tag >>\$f; done && sync"

echo "wine bench: $files files of $audio_size bytes, median of $runs runs (hyperfine)"
time_of() {  # command
  hyperfine --style none --runs "$runs" --export-csv "$work/t.csv" --prepare "cd $corpus && $restore" \
    "cd $corpus && $1" >"$work/hyperfine.log" 2>&1 || { echo "wine bench: $1 failed:" >&2; tail -5 "$work/hyperfine.log" >&2; exit 1; }
  awk -F, 'NR == 2 { print $4 }' "$work/t.csv"
}
check() {  # every file the audio alone
  local f
  for f in "$corpus"/*.mp3; do cmp -s "$f" "$work/audio" || { echo "wine bench: $1 left $f wrong" >&2; exit 1; }; done
}
(cd "$corpus" && eval "$restore" && eval "\"$wine_run\" \"$work/cut.exe\" $floor_files") && check "cut.exe"
(cd "$corpus" && eval "$restore" && eval "\"$wine_run\" \"$build/quillmark-cli.exe\" strip $ours_files" >/dev/null) &&
  check quillmark-cli.exe
start=$(time_of "$wine_run $work/cut.exe")
floor=$(time_of "$wine_run $work/cut.exe $floor_files")
ours=$(time_of "$wine_run $build/quillmark-cli.exe strip $ours_files")
printf '%-26s %10s %8s\n' tool seconds "x floor"
printf '%-26s %10.4f %8s\n' "Wine start-up (no file)" "$start" "-"
printf '%-26s %10.4f %8.2f\n' "durable cut (cut.exe)" "$floor" 1
printf '%-26s %10.4f %8.2f\n' "quillmark-cli.exe strip" "$ours" "$(awk -v a="$ours" -v b="$floor" 'BEGIN { print a / b }')"
