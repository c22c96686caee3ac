#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The largest resident memory of quillmark-cli over batches of files found by its own walk
# (--recursive) under a folder whose path is 88 characters long: tag, then strip, each as one
# process, at 1,000 and 100,000 files and at each --files N given (1000000 for a million), the
# time a file of each run, then what each file added to the memory between two sizes, which is
# flat when the memory grows with the names alone. The files are small (one tagless byte pattern
# each), so what is measured is the batch, not the audio. Needs the Linux build (build/ or
# $QUILLMARK_BUILD_DIR), or the program given with --cli.
# The program runs as a portable copy in the bench's folder, its journal beside it, in the state
# --journal names: "new" (the default: no journal before each run, so that its close drops no
# runs), "past-limits" (before each run a journal of 100 runs, so that the run's close finds 101
# and rewrites the journal, copying the run's own lines), or "off" (--no-journal).
#   bash bench/walk-memory.sh [--cli PATH] [--journal new|past-limits|off] [--files N]...
#   bash bench/walk-memory.sh [--cli PATH] [--journal ...] N              N files alone
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QUILLMARK_BUILD_DIR:-$root/build}
cli=$build/quillmark-cli
sizes=(1000 100000)
journal=new
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --journal) journal=$2; shift 2 ;;
    --files) sizes+=("$2"); shift 2 ;;
    [0-9]*) sizes=("$1"); shift ;;
    *) echo "walk-memory: unknown argument $1" >&2; exit 2 ;;
  esac
done
case $journal in new|past-limits|off) ;; *) echo "walk-memory: --journal is new, past-limits or off" >&2; exit 2 ;; esac
mapfile -t sizes < <(printf '%s\n' "${sizes[@]}" | sort -n -u)
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-walk-XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/$(printf 'm%.0s' $(seq 1 $(( 88 - ${#work} - 1 ))))
mkdir -p "$folder"
head -c 1000 /dev/urandom > "$work/song"
mkdir "$work/bin"
cp "$cli" "$work/bin/quillmark-cli"
program=$work/bin/quillmark-cli
flags=()
[ "$journal" = off ] && flags=(--no-journal)
if [ "$journal" = past-limits ]; then
  # 100 runs of one file each, copied into place before every measured run.
  mkdir "$work/one" && cp "$work/song" "$work/one/song.mp3"
  for (( run = 0; run < 100; ++run )); do "$program" tag --artist "Run $run" "$work/one/song.mp3" >/dev/null; done
  mv "$work/bin/quillmark.journal" "$work/journal-of-100-runs"
fi
peak() {  # the largest resident memory in KiB and the seconds, of one run
  rm -f "$work/bin/quillmark.journal"
  [ "$journal" = past-limits ] && cp "$work/journal-of-100-runs" "$work/bin/quillmark.journal"
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%M' -o "$work/kib" "$program" "$1" "${flags[@]}" "${@:2}" >/dev/null
  local end=$EPOCHREALTIME
  if [ "$journal" = past-limits ] && [ "$(grep -c '^run ' "$work/bin/quillmark.journal")" -gt 100 ]; then
    echo "walk-memory: the run's close did not rewrite the journal" >&2
    exit 1
  fi
  echo "$(cat "$work/kib") $(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')"
}
# The folder grows from one size to the next; each strip leaves every file tagless again.
made=0
rows=()
for count in "${sizes[@]}"; do
  # tee writes a thousand copies a process: a million files take seconds, not a million cp's.
  (cd "$folder" && seq "$made" $(( count - 1 )) | awk '{ printf "%07d.mp3\n", $1 }' |
     xargs -n 1000 sh -c 'tee "$@" <../song >/dev/null' sh)
  made=$count
  rows+=("$count $(peak tag --recursive --artist Benchmark "$folder") $(peak strip --recursive "$folder")")
done
printf 'files under a folder of %s characters; largest resident memory of quillmark-cli, journal %s\n' "${#folder}" "$journal"
printf '%10s %14s %14s %14s %14s\n' files "tag KiB" "strip KiB" "tag us/file" "strip us/file"
for row in "${rows[@]}"; do
  read -r count tagged tagSeconds stripped stripSeconds <<<"$row"
  printf '%10s %14s %14s %14.1f %14.1f\n' "$count" "$tagged" "$stripped" "$(awk -v s="$tagSeconds" -v n="$count" 'BEGIN { print s * 1e6 / n }')" \
    "$(awk -v s="$stripSeconds" -v n="$count" 'BEGIN { print s * 1e6 / n }')"
done
if [ ${#rows[@]} -gt 1 ]; then
  echo "bytes each file added between two sizes"
  printf '%21s %14s %14s\n' files tag strip
  for (( i = 1; i < ${#rows[@]}; ++i )); do
    read -r a ta _ sa _ <<<"${rows[i - 1]}"
    read -r b tb _ sb _ <<<"${rows[i]}"
    awk -v a="$a" -v b="$b" -v ta="$ta" -v tb="$tb" -v sa="$sa" -v sb="$sb" \
      'BEGIN { printf "%21s %14.0f %14.0f\n", a " to " b, (tb - ta) * 1024 / (b - a), (sb - sa) * 1024 / (b - a) }'
  done
fi
