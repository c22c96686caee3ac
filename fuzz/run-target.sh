#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs one fuzz target for a number of seconds on its committed corpus.
#   run-target.sh BINARY CORPUS WORK SECONDS [libFuzzer options...]
# New inputs go to WORK/new, never into the committed corpus; an input that breaks a property is
# kept as WORK/faults/crash-... and the run fails. The last lines give the executions reached.
set -euo pipefail
binary=$1 corpus=$2 work=$3 seconds=$4
shift 4
mkdir -p "$work/new" "$work/faults"
exec "$binary" -max_total_time="$seconds" -timeout=20 -print_final_stats=1 \
  -artifact_prefix="$work/faults/" "$@" "$work/new" "$corpus"
