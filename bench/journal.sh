#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What the journal of runs costs: quillmark-cli's tag of 20,000 files of 8 KB and strip of 500
# files of 4 MB, each timed with its journal and with --no-journal in interleaved rounds of one
# run, so that both meet the same machine. The goal: with the journal within 1.15 times the time
# without it.
#   bash bench/journal.sh [--cli PATH] [--rounds R] [--tag-files N] [--strip-files N] [--dir FOLDER]
#   bash bench/journal.sh --smoke [--cli PATH]    a few small files: the runs and their checks only
# The program is copied into the corpus folder, a portable copy whose journal lies beside it, so
# the journal grows over the rounds as a user's does (and is rewritten when it passes its limits).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
cli=""
rounds=5
tag_files=20000
strip_files=500
dir=""
smoke=0
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --rounds) rounds=$2; shift 2 ;;
    --tag-files) tag_files=$2; shift 2 ;;
    --strip-files) strip_files=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --smoke) smoke=1; shift ;;
    *) echo "journal.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cli" ]; then
  for candidate in "$here/../rel/quillmark-cli" "$here/../build/quillmark-cli"; do
    [ -x "$candidate" ] && { cli=$candidate; break; }
  done
fi
[ -x "$cli" ] || { echo "journal.sh: no quillmark-cli (give --cli PATH)" >&2; exit 2; }
strip_kb=4096
tag_kb=8
if [ "$smoke" = 1 ]; then
  rounds=1 tag_files=10 strip_files=4 strip_kb=64
fi

work=$(mktemp -d "${dir:-${TMPDIR:-/tmp}}/quillmark-journal-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
cp "$cli" "$work/bin/quillmark-cli"
program=$work/bin/quillmark-cli
journal=$work/bin/quillmark.journal

# N files of SIZE KB: an MPEG frame header, then zeros; the even-numbered half with an old tag.
make_corpus() {  # folder, files, kilobytes
  python3 - "$1" "$2" "$3" <<'EOF'
import os, sys
folder, files, kb = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
os.makedirs(folder, exist_ok=True)
body = b"\xff\xfb\x90\x64" + bytes(kb * 1024 - 4)
tag = b"TAG" + b"Old title".ljust(125, b"\0")
for i in range(files):
    with open(os.path.join(folder, "%06d.mp3" % i), "wb") as out:
        out.write(body[:-128] + tag if i % 2 == 0 else body)
EOF
}

# Every strip file back to its tag: the cut took the last 128 bytes, which are appended again.
retag_strip_corpus() {
  python3 - "$1" <<'EOF'
import os, sys
tag = b"TAG" + b"Old title".ljust(125, b"\0")
for name in sorted(os.listdir(sys.argv[1])):
    path = os.path.join(sys.argv[1], name)
    with open(path, "r+b") as f:
        f.seek(-128, 2)
        if f.read(3) != b"TAG":
            f.seek(0, 2)
            f.write(tag)
EOF
}

now_ns() { date +%s%N; }

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# One timed run: the command's seconds on standard output; its own output is dropped.
timed() {
  sync
  local start end
  start=$(now_ns)
  "$@" > /dev/null
  end=$(now_ns)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.4f\n", (e - s) / 1e9 }'
}

check_tagged() {  # folder: every file ends in the new tag
  python3 - "$1" <<'EOF'
import os, sys
for name in os.listdir(sys.argv[1]):
    with open(os.path.join(sys.argv[1], name), "rb") as f:
        f.seek(-128, 2)
        assert f.read(8) == b"TAGBench", name
EOF
}

check_stripped() {  # folder, kilobytes: every file is its audio alone
  python3 - "$1" "$2" <<'EOF'
import os, sys
for name in os.listdir(sys.argv[1]):
    path = os.path.join(sys.argv[1], name)
    size = os.path.getsize(path)
    i = int(name[:-4])
    assert size == int(sys.argv[2]) * 1024 - (128 if i % 2 == 0 else 0), (name, size)
EOF
}

journal_runs() { "$program" history | wc -l; }

echo "bench: $tag_files files of $tag_kb KB (tag), $strip_files of $strip_kb KB (strip), $rounds round(s), $cli"
make_corpus "$work/tag-source" "$tag_files" "$tag_kb"
make_corpus "$work/strip" "$strip_files" "$strip_kb"
tag_with=() tag_without=() strip_with=() strip_without=()
for ((round = 1; round <= rounds; round++)); do
  for mode in with without; do
    flag=()
    [ "$mode" = without ] && flag=(--no-journal)
    rm -rf "$work/tag"
    cp -a "$work/tag-source" "$work/tag"
    seconds=$(timed "$program" tag "${flag[@]}" -r --title Bench "$work/tag")
    check_tagged "$work/tag"
    if [ "$mode" = with ]; then tag_with+=("$seconds"); else tag_without+=("$seconds"); fi

    retag_strip_corpus "$work/strip"
    seconds=$(timed "$program" strip "${flag[@]}" -r "$work/strip")
    check_stripped "$work/strip" "$strip_kb"
    if [ "$mode" = with ]; then strip_with+=("$seconds"); else strip_without+=("$seconds"); fi
  done
  echo "bench: round $round: tag ${tag_with[-1]} s with the journal, ${tag_without[-1]} s without;" \
       "strip ${strip_with[-1]} s, ${strip_without[-1]} s; the journal $(stat -c %s "$journal") bytes, $(journal_runs) run(s)"
done
# The journal holds the runs that wrote it, the last one whole.
[ "$(journal_runs)" -ge 1 ]

report() {  # job, with..., --, without...
  local job=$1; shift
  local with=() without=()
  while [ "$1" != -- ]; do with+=("$1"); shift; done
  shift
  without=("$@")
  local a b
  a=$(printf '%s\n' "${with[@]}" | median)
  b=$(printf '%s\n' "${without[@]}" | median)
  awk -v j="$job" -v a="$a" -v b="$b" 'BEGIN { r = a / b; printf "%-6s %8.3f s with the journal %8.3f s without  %.2fx  %s\n", j, a, b, r, (r <= 1.15 ? "met" : "missed") }'
}
echo "bench: medians"
report tag "${tag_with[@]}" -- "${tag_without[@]}"
report strip "${strip_with[@]}" -- "${strip_without[@]}"
