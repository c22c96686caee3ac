#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The largest resident memory of quillmark-cli over a batch of N files (default 100,000) found by
# its own walk (--recursive) under a folder whose path is 88 characters long: tag, then strip,
# each as one process. The files are small (one tagless byte pattern each), so what is measured
# is the batch, not the audio. Needs the Linux build (build/ or $QUILLMARK_BUILD_DIR).
#   bash bench/walk-memory.sh [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QUILLMARK_BUILD_DIR:-$root/build}
count=${1:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-walk-XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/$(printf 'm%.0s' $(seq 1 $(( 88 - ${#work} - 1 ))))
mkdir -p "$folder"
head -c 1000 /dev/urandom > "$work/song"
(cd "$folder" && seq -w 0 $(( count - 1 )) | sed 's/$/.mp3/' | xargs -n 1000 sh -c 'for f; do cp ../song "$f"; done' sh)
peak() {
  /usr/bin/time -f '%M' -o "$work/kib" "$build/quillmark-cli" "$@" >/dev/null
  echo "$(cat "$work/kib")"
}
tagged=$(peak tag --recursive --artist Benchmark "$folder")
stripped=$(peak strip --recursive "$folder")
printf '%s files under a folder of %s characters; largest resident memory of quillmark-cli\n' "$count" "${#folder}"
printf 'tag --recursive    %8s KiB\n' "$tagged"
printf 'strip --recursive  %8s KiB\n' "$stripped"
