#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every figure of the speed and memory goals in one run, then one table: each figure with its goal,
# its value, its target and "met" or "missed", and the machine's load (uptime's last minute) when
# its bench began. The goals:
#   one-open  tag (journal on and --no-journal), edit, strip (on and off), show and detect on
#             20,000 x 8 KB and 500 x 4 MB within 1.3 times their C floors and ahead of the
#             fastest peer (bench.sh --full); under Wine, 5,000 x 8 KB, tag within 1.5 times
#             floor.exe --seek and strip within 1.5 times the durable cut (wine.sh); a walked
#             batch of 100,000 files under 20 MB and of 1,000,000 under 150 MB, tag and strip, the
#             cost per file flat (walk-memory.sh); the window's drop of 100,000 files under 50 MB
#             (drop-memory.sh --window). MB here is 10^6 bytes.
#   journal   tag of 20,000 x 8 KB and strip of 500 x 4 MB with the journal within 1.15 times
#             the same runs with --no-journal (journal.sh); undo of a 20,000-file tag within
#             2 times the run (undo.sh).
#
#   bash bench/all.sh [--quick | --smoke] [--no-wine] [--out FOLDER] [--dir FOLDER] [--cli PATH]
#                     [--ui-build DIR] [--windows-build DIR]
#
# --quick   small sizes and one or a few rounds: a check that every bench runs and every figure is
#           read, not a measurement (its "met"/"missed" judge small batches by the full targets)
# --smoke   the least of each bench (bench.sh --smoke, journal.sh --smoke, a few files for the
#           others), no Wine, nothing installed: that every figure is still read (the suite's test)
# --no-wine leave out the Wine bench (it is left out by itself when Wine or the Windows build is
#           missing, and said so in the table)
# --out     where the raw outputs (one file a bench) and the table (summary.txt) are written;
#           by default a new folder in $TMPDIR, named at the end
# --dir     where the benches make their corpora (default $TMPDIR); each removes its own
# --cli     the Linux quillmark-cli to time (default build-rel/, else build/); each bench runs a
#           fresh copy of it, whose journal of runs starts empty
# --ui-build       the Linux build with the Qt window, for the window's drop (default build/)
# --windows-build  the Windows build, for Wine (default build-windows/)
#
# Exits 1 when a bench failed or a figure could not be read (its row says "failed"); missed
# targets alone do not fail the run.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

quick=0
wine=1
out=""
dir=${TMPDIR:-/tmp}
cli=""
ui_build=$root/build
windows_build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
while [ $# -gt 0 ]; do
  case $1 in
    --quick) quick=1; shift ;;
    --smoke) quick=2; wine=0; shift ;;
    --no-wine) wine=0; shift ;;
    --out) out=$2; shift 2 ;;
    --dir) dir=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --ui-build) ui_build=$2; shift 2 ;;
    --windows-build) windows_build=$2; shift 2 ;;
    -h|--help) sed -n '3,34p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "all.sh: unknown argument $1" >&2; exit 2 ;;
  esac
done
if [ -z "$cli" ]; then
  for candidate in "$root/build-rel/quillmark-cli" "$root/build/quillmark-cli"; do
    [ -x "$candidate" ] && { cli=$candidate; break; }
  done
fi
[ -n "$cli" ] && [ -x "$cli" ] || { echo "all.sh: no quillmark-cli (build build-rel/, or give --cli PATH)" >&2; exit 2; }
cli=$(cd "$(dirname "$cli")" && pwd)/$(basename "$cli")
if [ -z "$out" ]; then
  out=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-all-XXXXXX")
else
  mkdir -p "$out"
fi
out=$(cd "$out" && pwd)
# Where walk-memory.sh's copy of the program lies: its journal of runs starts empty and goes with it.
scratch=$(mktemp -d "$dir/quillmark-all-programs-XXXXXX")
trap 'rm -rf "$scratch"' EXIT

# The sizes of each bench: the goals' own, or small ones for --quick and --smoke.
if [ "$quick" = 2 ]; then
  walk_args=(100 --files 1000)
  drop_files=1000
  journal_args=(--smoke)
  undo_args=(--files 20 --rounds 1)
elif [ "$quick" = 1 ]; then
  bench_small=(--files 1000 --size-kb 8) bench_large=(--files 20 --size 1) bench_runs=(--runs 1 --tag-runs 3)
  wine_args=(--files 200 --size-kb 8 --runs 1)
  walk_args=(1000 --files 10000)
  drop_files=10000
  journal_args=(--rounds 1 --tag-files 1000 --strip-files 20)
  undo_args=(--files 1000 --rounds 1)
else
  wine_args=(--files 5000 --size-kb 8 --runs 3)
  walk_args=(--files 1000000)
  drop_files=100000
  journal_args=(--rounds 5)
  undo_args=(--rounds 5)
fi

fresh_cli() {  # name: a copy of the program in a folder of its own
  mkdir -p "$scratch/$1"
  cp "$cli" "$scratch/$1/quillmark-cli"
  echo "$scratch/$1/quillmark-cli"
}
load() { awk '{ print $1 }' /proc/loadavg; }

# Each bench: its output to OUT/NAME.txt (standard output and error, as they came), the load
# when it began, and whether it finished.
declare -A load_of status_of
run_bench() {  # name, command...
  local name=$1; shift
  load_of[$name]=$(load)
  echo "all.sh: $name (load ${load_of[$name]}): $*"
  { echo "\$ $*"; uptime; } >"$out/$name.txt"
  if "$@" >>"$out/$name.txt" 2>&1; then status_of[$name]=ok; else status_of[$name]=failed; fi
  [ "${status_of[$name]}" = ok ] || echo "all.sh: $name failed (see $out/$name.txt)" >&2
}

# bench.sh copies the program into its own folder, as journal.sh and undo.sh do; walk-memory.sh
# runs the copy it is given.
: >"$out/bench-rows.txt"
bench_quick() {  # bench.sh --full's two corpora, smaller, into the same rows
  local pass=("${bench_runs[@]}" --only tag,edit,show,detect,strip --cli "$cli" --dir "$dir" --rows "$out/bench-rows.txt")
  bash "$here/bench.sh" "${bench_small[@]}" "${pass[@]}" && bash "$here/bench.sh" "${bench_large[@]}" "${pass[@]}"
}
if [ "$quick" = 2 ]; then
  run_bench bench bash "$here/bench.sh" --smoke --only tag,edit,show,detect,strip --cli "$cli" --dir "$dir" \
    --rows "$out/bench-rows.txt"
elif [ "$quick" = 1 ]; then
  run_bench bench bench_quick
else
  run_bench bench bash "$here/bench.sh" --full --only tag,edit,show,detect,strip --cli "$cli" --dir "$dir" \
    --rows "$out/bench-rows.txt"
fi

wine_missing=""
if [ "$quick" = 2 ]; then
  wine_missing="left out (smoke run)"
elif [ "$wine" = 0 ]; then
  wine_missing="left out (--no-wine)"
elif ! command -v wine >/dev/null 2>&1 || ! command -v i686-w64-mingw32-gcc >/dev/null 2>&1; then
  wine_missing="left out (no Wine or no mingw)"
elif ! command -v hyperfine >/dev/null 2>&1; then
  wine_missing="left out (no hyperfine)"
elif [ ! -e "$windows_build/quillmark-cli.exe" ]; then
  wine_missing="left out (no Windows build at $windows_build)"
else
  run_bench wine env QUILLMARK_WINDOWS_BUILD_DIR="$windows_build" TMPDIR="$dir" bash "$here/wine.sh" "${wine_args[@]}"
fi

walk_missing=""
if [ -x /usr/bin/time ]; then
  run_bench walk-memory env TMPDIR="$dir" bash "$here/walk-memory.sh" --cli "$(fresh_cli walk-memory)" "${walk_args[@]}"
else
  walk_missing="left out (no /usr/bin/time)"
fi

drop_missing=""
if grep -q -- '-fsanitize' "$ui_build/CMakeCache.txt" 2>/dev/null; then
  # The drop's program is linked here against the build's libraries, without their sanitizers'
  # runtime; and a sanitized program's memory is not the program's.
  drop_missing="left out (a sanitizer build at $ui_build)"
elif [ -e "$ui_build/src/ui/libquillmark_ui.a" ]; then
  run_bench drop-memory env TMPDIR="$dir" QUILLMARK_BUILD_DIR="$ui_build" QT_QPA_PLATFORM=offscreen \
    bash "$here/drop-memory.sh" --window "$drop_files"
else
  drop_missing="left out (no Qt window's build at $ui_build)"
fi

run_bench journal bash "$here/journal.sh" --cli "$cli" --dir "$dir" "${journal_args[@]}"
run_bench undo bash "$here/undo.sh" --cli "$cli" --dir "$dir" "${undo_args[@]}"

# The table. A row: goal|figure|value|target|verdict|load.
rows=()
failed=0
row() {  # a smoke run judges nothing: a figure it read is "read"
  local verdict=$5
  [ "$quick" = 2 ] && [[ $verdict == met || $verdict == missed ]] && verdict=read
  rows+=("$1|$2|$3|$4|$verdict|$6")
  [ "$verdict" = failed ] && failed=1
  return 0
}
judge() {  # value, op (<= or <), limit: met or missed
  awk -v v="$1" -v op="$2" -v t="$3" 'BEGIN { ok = (op == "<=") ? v <= t : v < t; print ok ? "met" : "missed" }'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
grouped() {  # a count with its thousands apart: 1,000,000
  awk -v n="$1" 'BEGIN { s = sprintf("%d", n); while (match(s, /[0-9][0-9][0-9][0-9](,|$)/)) s = substr(s, 1, RSTART) "," substr(s, RSTART + 1); print s }'
}
no_figure() {  # goal, figure, target, bench: a row for a figure its bench did not give
  row "$1" "$2" "-" "$3" failed "${load_of[$4]:--}"
}

# bench.sh: per corpus and job, ours against its floor and its fastest peer.
floor_of() {
  case $1 in
    tag | edit) echo "journaled floor" ;; strip) echo "journaled cut" ;; "strip --no-journal") echo "durable cut" ;;
    *) echo "C floor" ;;
  esac
}
for corpus in $(awk -F'|' '{ print $2 "x" $1 }' "$out/bench-rows.txt" | awk '!seen[$0]++'); do
  files=${corpus%x*} bytes=${corpus#*x}
  label="$(grouped "$files") x $bytes B"
  for job in tag "tag --no-journal" edit "edit --no-journal" strip "strip --no-journal" show detect; do
    pick() { awk -F'|' -v f="$files" -v b="$bytes" -v j="$job" -v t="$1" '$1 == b && $2 == f && $3 == j && $4 == t { print $5 }' \
      "$out/bench-rows.txt" | tail -1; }
    ours=$(pick quillmark-cli)
    floor_name=$(floor_of "$job")
    floor=$(pick "$floor_name")
    if [ -z "$ours" ] || [ -z "$floor" ]; then
      no_figure one-open "$job, $label: x $floor_name" "<= 1.30" bench
      continue
    fi
    r=$(ratio "$ours" "$floor")
    row one-open "$job, $label: x $floor_name" "$r" "<= 1.30" "$(judge "$r" "<=" 1.30)" "${load_of[bench]}"
    peer=$(awk -F'|' -v f="$files" -v b="$bytes" -v j="$job" '
      $1 == b && $2 == f && $3 == j && $4 != "quillmark-cli" && $4 !~ /floor|cut/ && (best == "" || $5 < best) { best = $5; name = $4 }
      END { if (best != "") print best "|" name }' "$out/bench-rows.txt")
    if [ -n "$peer" ]; then
      r=$(ratio "$ours" "${peer%%|*}")
      row one-open "$job, $label: x fastest peer (${peer#*|})" "$r" "< 1" "$(judge "$r" "<" 1)" "${load_of[bench]}"
    fi
  done
done
[ -s "$out/bench-rows.txt" ] || no_figure one-open "bench.sh: no timing" "-" bench

# wine.sh: its table's seconds column, by the row's label (26 characters).
if [ -n "$wine_missing" ]; then
  row one-open "under Wine: tag x floor.exe --seek, strip x durable cut" "-" "<= 1.50" "$wine_missing" "-"
else
  wine_seconds() { awk -v l="$1" 'substr($0, 1, 26) ~ "^" l " *$" { print $(NF - 1) }' "$out/wine.txt" | tail -1; }
  wine_files=$(awk '/^wine bench:/ { print $3; exit }' "$out/wine.txt")
  for pair in "tag|floor.exe --seek|quillmark-cli.exe tag" "strip|durable cut \\(cut.exe\\)|quillmark-cli.exe strip"; do
    IFS='|' read -r job floor_label ours_label <<<"$pair"
    floor=$(wine_seconds "$floor_label") ours=$(wine_seconds "$ours_label")
    figure="$job under Wine, ${wine_files:-?} x 8 KB: x ${floor_label//\\/}"
    if [ -n "$floor" ] && [ -n "$ours" ]; then
      r=$(ratio "$ours" "$floor")
      row one-open "$figure" "$r" "<= 1.50" "$(judge "$r" "<=" 1.50)" "${load_of[wine]}"
    else
      no_figure one-open "$figure" "<= 1.50" wine
    fi
  done
fi

# walk-memory.sh: files, tag KiB, strip KiB, tag us/file, strip us/file.
walk=()
if [ -n "$walk_missing" ]; then
  row one-open "walked batch: memory and time a file" "-" "-" "$walk_missing" "-"
else
  mapfile -t walk < <(awk 'NF == 5 && $1 ~ /^[0-9]+$/ && $2 ~ /^[0-9]+$/ { print }' "$out/walk-memory.txt")
  [ ${#walk[@]} -gt 0 ] || no_figure one-open "walked batch: memory and time a file" "-" walk-memory
fi
for line in "${walk[@]}"; do
  read -r count tag_kib strip_kib _ _ <<<"$line"
  if [ "$count" -le 100000 ]; then limit=20; else limit=150; fi
  for pair in "tag $tag_kib" "strip $strip_kib"; do
    read -r job kib <<<"$pair"
    mb=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
    row one-open "$job, walked batch of $(grouped "$count"): largest memory MB" "$mb" "< $limit" \
      "$(judge "$mb" "<" "$limit")" "${load_of[walk-memory]}"
  done
done
# Flat: the time a file of the largest batch against that of the one before it.
if [ ${#walk[@]} -ge 2 ]; then
  read -r small _ _ small_tag small_strip <<<"${walk[-2]}"
  read -r large _ _ large_tag large_strip <<<"${walk[-1]}"
  for pair in "tag $small_tag $large_tag" "strip $small_strip $large_strip"; do
    read -r job a b <<<"$pair"
    r=$(ratio "$b" "$a")
    row one-open "$job, time a file: $(grouped "$large") files x $(grouped "$small")" "$r" "<= 1.20" \
      "$(judge "$r" "<=" 1.20)" "${load_of[walk-memory]}"
  done
fi

# drop-memory.sh --window: "... largest resident memory over a drop of N files P KiB (+D) ...".
if [ -n "$drop_missing" ]; then
  row one-open "the window's drop: largest memory MB" "-" "< 50" "$drop_missing" "-"
else
  peak=$(sed -n 's/.*largest resident memory over a drop of \([0-9]*\) files \([0-9]*\) KiB.*/\1 \2/p' "$out/drop-memory.txt")
  if [ -n "$peak" ]; then
    read -r count kib <<<"$peak"
    mb=$(awk -v k="$kib" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')
    row one-open "the window's drop of $(grouped "$count"): largest memory MB" "$mb" "< 50" "$(judge "$mb" "<" 50)" \
      "${load_of[drop-memory]}"
  else
    no_figure one-open "the window's drop: largest memory MB" "< 50" drop-memory
  fi
fi

# journal.sh: "JOB  A s with the journal  B s without  Rx  met".
for job in tag strip; do
  r=$(awk -v j="$job" '$1 == j && /with the journal/ { sub(/x$/, "", $(NF - 1)); print $(NF - 1) }' "$out/journal.txt")
  files=$(awk -v j="$job" '/^bench: [0-9]+ files of/ {
      if (j == "tag") print $2, $5; else { split($0, p, ", "); split(p[2], q, " "); print q[1], q[3] } }' "$out/journal.txt")
  read -r count kb <<<"${files:-? ?}"
  files="$(grouped "$count") x $kb KB"
  if [ -n "$r" ]; then
    row journal "$job, ${files:-?}: journal x --no-journal" "$r" "<= 1.15" "$(judge "$r" "<=" 1.15)" "${load_of[journal]}"
  else
    no_figure journal "$job: journal x --no-journal" "<= 1.15" journal
  fi
done

# undo.sh: "... undo/tag R".
r=$(sed -n 's/.*undo\/tag \([0-9.]*\).*/\1/p' "$out/undo.txt")
undo_files=$(sed -n 's/^undo.sh: \([0-9]*\) files of.*/\1/p' "$out/undo.txt")
if [ -n "$r" ]; then
  row journal "undo of a tag of $(grouped "${undo_files:-0}"): x the run" "$r" "<= 2.00" "$(judge "$r" "<=" 2.00)" "${load_of[undo]}"
else
  no_figure journal "undo: x the run" "<= 2.00" undo
fi

for name in "${!status_of[@]}"; do
  [ "${status_of[$name]}" = ok ] || { row "$name" "the bench failed: see $name.txt" "-" "-" failed "${load_of[$name]}"; }
done

{
  if [ "$quick" = 1 ]; then echo "quick run (small sizes, few rounds): a check, not the goals' figures"; fi
  if [ "$quick" = 2 ]; then echo "smoke run (a few files, one run): every figure read, no target judged"; fi
  echo "quillmark-cli: $cli; $(date -u '+%Y-%m-%d %H:%M UTC'); $(nproc) cores"
  printf '%-9s %-72s %6s %8s %-8s %s\n' goal figure value target result load
  for r in "${rows[@]}"; do
    IFS='|' read -r goal figure value target verdict at <<<"$r"
    printf '%-9s %-72s %6s %8s %-8s %s\n' "$goal" "$figure" "$value" "$target" "$verdict" "$at"
  done
  if [ "$quick" = 2 ]; then
    echo "$(printf '%s\n' "${rows[@]}" | awk -F'|' '$5 == "read"' | wc -l) of ${#rows[@]} figures read"
  else
    echo "$(printf '%s\n' "${rows[@]}" | awk -F'|' '$5 == "met"' | wc -l) of ${#rows[@]} figures met"
  fi
} | tee "$out/summary.txt"
echo "all.sh: raw outputs and the table (summary.txt) in $out"
exit "$failed"
