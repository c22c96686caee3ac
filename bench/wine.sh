#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times quillmark-cli.exe tag and strip under Wine against floor_win32.c and cut_win32.c, the
# floors of floor.c and cut.c written for Windows, cross-built and run under Wine in the same run.
# Each job runs as the program's default has it, with its journal of runs (the program is copied
# beside the corpus, a copy whose journal lies beside it and grows over the runs, as a user's
# does), and again with --no-journal.
# Each tool pays Wine's start-up once a run (with one wineserver kept running); the table also
# gives Wine's start-up alone (cut.exe on no file), and floor.exe --seek, the same floor with each
# read and write after a seek (fewer Wine server round trips: see floor_win32.c). Each result is checked before it is timed:
# the tag exactly the record floor.exe writes, the strip the audio alone.
#   bash bench/wine.sh [--files N] [--size-kb KB] [--runs R]     default 500 files of 4 MB, 5 runs
#   bash bench/wine.sh --files 5000 --size-kb 8 --runs 3         the small-file row of bench/README.md
# Needs the Windows build (scripts/windows/build-windows.sh; build-windows/ or $QUILLMARK_WINDOWS_BUILD_DIR)
# and its Wine prefix, which scripts/windows/test-windows.sh makes; hyperfine.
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
wine_run=$root/scripts/windows/wine-run.sh

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-wine-bench-XXXXXX")
# Wine leaves its server's folder (wine-XXXXXX) in the temporary folder after the server ends:
# the ones this run made go at the end.
wine_folders() { compgen -G "${TMPDIR:-/tmp}/wine-*" | LC_ALL=C sort || true; }
wine_folders_before=$(wine_folders)
cleanup() {
  "$wine_run" wineserver -k 2>/dev/null || true
  "$wine_run" wineserver -w 2>/dev/null || true
  local folder
  for folder in $(LC_ALL=C comm -13 <(echo "$wine_folders_before") <(wine_folders)); do rm -rf "$folder"; done
  rm -rf "$work"
}
trap cleanup EXIT
# One wineserver for the whole run, kept up between the runs: else each run pays for starting one.
"$wine_run" wineserver -p
corpus=$work/corpus
mkdir "$corpus"
i686-w64-mingw32-gcc -O2 -o "$work/cut.exe" "$here/cut_win32.c"
i686-w64-mingw32-gcc -O2 -o "$work/floor.exe" "$here/floor_win32.c"
head -c $(( size_kb * 1024 )) /dev/urandom >"$work/audio"
# The audio must not end in a tag of its own: the corpus decides which files have one.
if tail -c 128 "$work/audio" | head -c 3 | cmp -s - <(printf TAG); then
  printf 'x' | dd of="$work/audio" bs=1 seek=$(( size_kb * 1024 - 128 )) conv=notrunc status=none
fi
{ printf 'TAG'; head -c 125 /dev/zero; } >"$work/tag"
pad() {  # text, width: the text followed by zero bytes up to the width
  printf '%s' "$1"
  head -c $(( $2 - ${#1} )) /dev/zero
}
# What both taggers write (as in bench.sh), and every tagged file as it must then be.
{ printf 'TAG'; pad "Bench Title" 30; pad "Bench Artist" 30; pad "Bench Album" 30; printf 2003
  pad bench 30; printf '\021'; } >"$work/new.tag"
cat "$work/audio" "$work/new.tag" >"$work/tagged"
tag_values="--title 'Bench Title' --artist 'Bench Artist' --album 'Bench Album' --year 2003 --comment bench --genre 17"
for i in $(seq -w 1 "$files"); do cp "$work/audio" "$corpus/$i.mp3"; done
# The program as a copy of its own: its journal is $work/bin/quillmark.journal.
mkdir "$work/bin"
cp "$build/quillmark-cli.exe" "$work/bin/"
cli=$work/bin/quillmark-cli.exe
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
# For the tag, half of the files tagged (the even-numbered ones), as in bench.sh.
restore_half="truncate -s $audio_size *.mp3 && for f in *[02468].mp3; do cat $work/tag >>\$f; done && sync"

echo "wine bench: $files files of $audio_size bytes, median of $runs runs (hyperfine)"
time_of() {  # command [prepare]
  hyperfine --style none --runs "$runs" --export-csv "$work/t.csv" --prepare "cd $corpus && ${2:-$restore}" \
    "cd $corpus && $1" >"$work/hyperfine.log" 2>&1 || { echo "wine bench: $1 failed:" >&2; tail -5 "$work/hyperfine.log" >&2; exit 1; }
  awk -F, 'NR == 2 { print $4 }' "$work/t.csv"
}
fail() { echo "wine bench: $1 failed" >&2; exit 1; }
check() {  # tool [expected]: every file as expected, by default the audio alone
  local f
  for f in "$corpus"/*.mp3; do cmp -s "$f" "${2:-$work/audio}" || { echo "wine bench: $1 left $f wrong" >&2; exit 1; }; done
}
(cd "$corpus" && eval "$restore_half" && eval "\"$wine_run\" \"$work/floor.exe\" \"$work/new.tag\" $floor_files") ||
  fail floor.exe
check "floor.exe" "$work/tagged"
(cd "$corpus" && eval "$restore_half" && eval "\"$wine_run\" \"$work/floor.exe\" --seek \"$work/new.tag\" $floor_files") ||
  fail "floor.exe --seek"
check "floor.exe --seek" "$work/tagged"
for journal in "" --no-journal; do
  (cd "$corpus" && eval "$restore_half" && eval "\"$wine_run\" \"$cli\" tag $journal $tag_values $ours_files" >/dev/null) ||
    fail "quillmark-cli.exe tag $journal"
  check "quillmark-cli.exe tag $journal" "$work/tagged"
done
(cd "$corpus" && eval "$restore" && eval "\"$wine_run\" \"$work/cut.exe\" $floor_files") || fail cut.exe
check cut.exe
for journal in "" --no-journal; do
  (cd "$corpus" && eval "$restore" && eval "\"$wine_run\" \"$cli\" strip $journal $ours_files" >/dev/null) ||
    fail "quillmark-cli.exe strip $journal"
  check "quillmark-cli.exe strip $journal"
done
# The journaled runs are in the journal: one of each job.
journaled=$("$wine_run" "$cli" history | wc -l)
[ "$journaled" -ge 2 ] || fail "the journal's history ($journaled runs)"
start=$(time_of "$wine_run $work/cut.exe")
tag_floor=$(time_of "$wine_run $work/floor.exe $work/new.tag $floor_files" "$restore_half")
seek_floor=$(time_of "$wine_run $work/floor.exe --seek $work/new.tag $floor_files" "$restore_half")
tag_ours=$(time_of "$wine_run $cli tag $tag_values $ours_files" "$restore_half")
tag_unjournaled=$(time_of "$wine_run $cli tag --no-journal $tag_values $ours_files" "$restore_half")
floor=$(time_of "$wine_run $work/cut.exe $floor_files")
ours=$(time_of "$wine_run $cli strip $ours_files")
unjournaled=$(time_of "$wine_run $cli strip --no-journal $ours_files")
printf '%-26s %10s %8s\n' tool seconds "x floor"
printf '%-26s %10.4f %8s\n' "Wine start-up (no file)" "$start" "-"
printf '%-26s %10.4f %8.2f\n' "tag floor (floor.exe)" "$tag_floor" 1
printf '%-26s %10.4f %8.2f\n' "floor.exe --seek" "$seek_floor" "$(awk -v a="$seek_floor" -v b="$tag_floor" 'BEGIN { print a / b }')"
printf '%-26s %10.4f %8.2f\n' "quillmark-cli.exe tag" "$tag_ours" "$(awk -v a="$tag_ours" -v b="$tag_floor" 'BEGIN { print a / b }')"
printf '%-26s %10.4f %8.2f\n' "  tag --no-journal" "$tag_unjournaled" "$(awk -v a="$tag_unjournaled" -v b="$tag_floor" 'BEGIN { print a / b }')"
printf '%-26s %10.4f %8.2f\n' "durable cut (cut.exe)" "$floor" 1
printf '%-26s %10.4f %8.2f\n' "quillmark-cli.exe strip" "$ours" "$(awk -v a="$ours" -v b="$floor" 'BEGIN { print a / b }')"
printf '%-26s %10.4f %8.2f\n' "  strip --no-journal" "$unjournaled" "$(awk -v a="$unjournaled" -v b="$floor" 'BEGIN { print a / b }')"
echo "journal: $(stat -c %s "$work/bin/quillmark.journal") bytes, $("$wine_run" "$cli" history | wc -l) runs"
