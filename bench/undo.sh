#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times quillmark-cli undo of a tag run against the tag run itself, in interleaved rounds on one
# corpus: each round tags every file (--tagged: half of them tagged before, the default, so that
# the run overwrites half and appends to half; all: overwrites only; none: appends only), then
# undoes that run, which leaves the corpus as the round found it. The corpus is checked against
# its first state after every undo. The program runs as a copy in the corpus's folder, so that
# its journal lies there too (the journal's own cost is in both figures).
#
#   bash bench/undo.sh [--files N] [--size-kb KB] [--rounds R] [--tagged half|all|none] [--cli PATH] [--dir FOLDER]
#
# Defaults: 20,000 files of 8 KB (and 1000 bytes, so that the audio ends inside a block of the
# disk, as an encoder's does), 5 rounds; the figures are the medians, and their ratio. The undo of
# an append cuts the file, which costs a file system more than a write of 128 bytes: the undo of
# appends is the slower one (where a cut frees a block, on a disk mounted with discard, many
# times as slow).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
files=20000
size_kb=8
rounds=5
tagged=half
cli="$root/build/quillmark-cli"
parent=${TMPDIR:-/tmp}
while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --size-kb) size_kb=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --tagged) tagged=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --dir) parent=$2; shift 2 ;;
    *) echo "undo.sh: unknown option $1" >&2; exit 2 ;;
  esac
done

work=$(mktemp -d "$parent/quillmark-bench-undo-XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin" "$work/corpus"
cp "$cli" "$work/bin/quillmark-cli"
python3 - "$work/corpus" "$files" "$size_kb" "$tagged" <<'PYTHON'
import os, random, sys
# Some bytes over the size, as an encoder's audio seldom fills its last block of the disk.
top, count, size, tagged = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]) * 1024 + 1000, sys.argv[4]
rng = random.Random(20270103)
audio = bytearray(rng.randbytes(size))
audio[-128:-125] = b"tag"
for i in range(count):
    has_tag = tagged == "all" or (tagged == "half" and i % 2 == 0)
    data = bytes(audio) + (b"TAG" + b"o" * 125 if has_tag else b"")
    with open(os.path.join(top, f"{i:06d}.mp3"), "wb") as out:
        out.write(data)
PYTHON
sum_of_corpus() { (cd "$work/corpus" && cat -- * | sha256sum); }
first=$(sum_of_corpus)

now() { date +%s%N; }
tag_times=()
undo_times=()
for round in $(seq 1 "$rounds"); do
  sync
  start=$(now)
  "$work/bin/quillmark-cli" tag --title "Round $round" -r "$work/corpus" >/dev/null
  tag_times+=($(( $(now) - start )))
  sync
  start=$(now)
  "$work/bin/quillmark-cli" undo >/dev/null
  undo_times+=($(( $(now) - start )))
  [ "$(sum_of_corpus)" = "$first" ] || { echo "undo.sh: round $round: the corpus differs after the undo" >&2; exit 1; }
done
median() { printf '%s\n' "$@" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'; }
tag_ms=$(( $(median "${tag_times[@]}") / 1000000 ))
undo_ms=$(( $(median "${undo_times[@]}") / 1000000 ))
echo "undo.sh: $files files of $size_kb KB ($tagged tagged before), $rounds rounds: tag ${tag_ms} ms, undo ${undo_ms} ms (medians)," \
  "undo/tag $(awk -v u="$undo_ms" -v t="$tag_ms" 'BEGIN { printf "%.2f", u / t }')"
