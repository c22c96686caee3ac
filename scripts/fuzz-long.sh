#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs the fuzz targets for longer than the test command does, all at once, one process each.
#   scripts/fuzz-long.sh [SECONDS] [TARGET...]     (300 seconds and every target by default)
# Targets: tag_store settings_reader translit file_names name_codec. The inputs found so far are
# kept in <build>-fuzz/fuzz/work/<target>/new and used again by the next run; an input that
# broke a property is saved in .../faults/ and named at the end. Prints the executions reached.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
seconds=${1:-300}
shift $(( $# > 0 ? 1 : 0 ))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(tag_store settings_reader translit file_names name_codec)

bash "$root/scripts/setup.sh"
bash "$root/fuzz/configure.sh" "$build-fuzz" >/dev/null

pids=()
for target in "${targets[@]}"; do
  work="$build-fuzz/fuzz/work/$target"
  mkdir -p "$work"
  bash "$root/fuzz/run-target.sh" "$build-fuzz/fuzz/fuzz_$target" "$root/fuzz/corpus/$target" "$work" "$seconds" \
    >"$work/long.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  target=${targets[$i]}
  work="$build-fuzz/fuzz/work/$target"
  if wait "${pids[$i]}"; then outcome=passed; else outcome=FAILED; failed=1; fi
  executions=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$work/long.log" | grep -o '[0-9]*$' || echo '?')
  corpus=$(find "$work/new" -type f | wc -l)
  printf '%-16s %s  %s executions in %ss, %s inputs kept\n' "$target" "$outcome" "$executions" "$seconds" "$corpus"
  if [ "$outcome" = FAILED ]; then
    echo "  log: $work/long.log"
    find "$work/faults" -type f -printf '  input: %p\n'
  fi
done
exit $failed
