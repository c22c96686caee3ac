#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times a few commands against each other on a shared machine: each round times every command in
# turn (hyperfine, RUNS runs, in the current folder), and each command's figure is the median over
# the rounds of its per-round medians, so that a busy moment of the machine falls on every
# command alike rather than on one.
#
#   bash bench/rounds.sh ROUNDS RUNS COMMAND...
#   cd CORPUS && bash bench/rounds.sh 9 5 "old/quillmark-cli show *.mp3" "new/quillmark-cli show *.mp3"
#
# Prints one line a command: its median in milliseconds, then the command's first two words.
set -euo pipefail

if [ $# -lt 3 ]; then
  sed -n '3,11p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
rounds=$1 runs=$2
shift 2
command -v hyperfine >/dev/null || { echo "rounds: hyperfine is not installed" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-rounds-XXXXXX")
trap 'rm -rf "$work"' EXIT
for _ in $(seq "$rounds"); do
  i=0
  for command in "$@"; do
    hyperfine --style none --warmup 1 --runs "$runs" --export-csv "$work/timing.csv" "$command" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $4 }' "$work/timing.csv" >>"$work/$i"
    i=$((i + 1))
  done
done
i=0
for command in "$@"; do
  sort -g "$work/$i" | awk -v name="$(echo "$command" | awk '{ print $1, $2 }')" '
    { t[NR] = $1 }
    END { m = (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2; printf "%9.2f ms  %s\n", m * 1000, name }'
  i=$((i + 1))
done
