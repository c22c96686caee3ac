#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times quillmark-cli tag, edit, show, detect and strip on a corpus of MP3 files against floors
# written in C and the Debian tools people would pick instead, after checking that every tool's
# result is right.
#
#   bash bench/bench.sh [--files N] [--size MB | --size-kb KB] [--runs R] [--tag-runs R] [--cli PATH] [--dir FOLDER]
#                       [--only JOB[,JOB...]] [--recursive]      JOB: tag, edit, show, detect, strip, layout,
#                       guess, recode
#                       (layout: show on a second corpus whose files carry an ID3v2.3 tag of 1 KB,
#                       an APEv2 tag and an ID3v1 tag; its slow peers take 3 runs. guess: show
#                       against show --no-looks-like, on the show corpus and on a corpus of Cyrillic
#                       tags (bench/cyrillic-corpus.py); recode: recode --dry-run and tag --from-v2
#                       --dry-run against show, on Cyrillic tags with an ID3v2 tag of the same text)
#   bash bench/bench.sh --full [--runs R] [--tag-runs R] [--cli PATH] [--dir FOLDER] [--only ...] [--rows FILE]
#                       20,000 files of 8 KB, then 500 of 4 MB; each job against its floor and
#                       its fastest peer at both sizes (--rows: every timing also added to FILE
#                       as SIZE|FILES|JOB|TOOL|SECONDS, as bench/all.sh reads them)
#   bash bench/bench.sh --smoke [--cli PATH]    10 small files, correctness only, no network
#
# Defaults: 1000 files of 4 MB, half of them tagged, medians of 30 runs for the jobs that write a
# tag or read (a run takes some 20 ms, where this machine's noise is large) and of 5 for removal
# (--full: 10 and 3). Missing peers (id3tool, id3v2, mp3info) and hyperfine are installed from
# Debian first; a peer that cannot be installed is left out, and without hyperfine a loop of
# `date` does the timing. mediainfo, a peer for detect, is used only when already installed.
# tag and strip are timed twice, with the journal of runs (as a user runs them) against the floors'
# --journal form, which journals as they do, and with --no-journal against the plain floors. The
# program runs as a copy in the benchmark's folder, a portable copy whose journal lies there too.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")

files=1000
size_mb=4
size_kb=""
runs=5
tag_runs=30
smoke=0
cli=""
parent=${TMPDIR:-/tmp}
only=""
full=0
runs_given=""
tag_runs_given=""
rows=""     # --rows FILE: each timing is also added to FILE, as SIZE|FILES|JOB|TOOL|SECONDS (for --full)
recursive=0  # quillmark-cli walks the corpus's folder itself (--recursive .) instead of taking *.mp3

while [ $# -gt 0 ]; do
  case $1 in
    --files) files=$2; shift 2 ;;
    --size) size_mb=$2; shift 2 ;;
    --size-kb) size_kb=$2; shift 2 ;;
    --runs) runs=$2; runs_given=$2; shift 2 ;;
    --tag-runs) tag_runs=$2; tag_runs_given=$2; shift 2 ;;
    --full) full=1; shift ;;
    --rows) rows=$2; shift 2 ;;
    --cli) cli=$2; shift 2 ;;
    --dir) parent=$2; shift 2 ;;
    --only) only=$2; shift 2 ;;
    --smoke) smoke=1; shift ;;
    --recursive) recursive=1; shift ;;
    -h|--help) sed -n '3,18p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown argument $1" >&2; exit 2 ;;
  esac
done

wants() {  # job: whether this run times it
  [ -z "$only" ] || [[ ",$only," == *",$1,"* ]]
}

# Both sizes in one run: this script once per corpus, then one table of the ratios.
if [ "$full" = 1 ]; then
  if [ -n "$rows" ]; then
    table=$rows
  else
    table=$(mktemp "${TMPDIR:-/tmp}/quillmark-bench-rows-XXXXXX")
    trap 'rm -f "$table"' EXIT
  fi
  pass=(--runs "${runs_given:-3}" --tag-runs "${tag_runs_given:-10}" --rows "$table")
  [ -n "$cli" ] && pass+=(--cli "$cli")
  [ -n "$only" ] && pass+=(--only "$only")
  pass+=(--dir "$parent")
  bash "$0" --files 20000 --size-kb 8 "${pass[@]}"
  bash "$0" --files 500 --size 4 "${pass[@]}"
  echo
  echo "both corpora: quillmark-cli against the floor of each job and the fastest peer"
  printf '%-18s %-18s %9s %9s %8s %-14s %9s %8s\n' corpus job ours floor "x floor" "fastest peer" seconds "x peer"
  awk -F'|' '
    { key = $2 " x " $1 "|" $3; if (!(key in seen)) { seen[key] = 1; order[++n] = key }
      if ($4 == "quillmark-cli") ours[key] = $5
      else if ($4 == "C floor" || $4 == "durable cut" || $4 == "show alone" || $4 == "journaled floor" ||
               $4 == "journaled cut") floor[key] = $5
      else if (!(key in peer) || $5 < peer[key]) { peer[key] = $5; peername[key] = $4 } }
    END {
      for (i = 1; i <= n; ++i) {
        key = order[i]; split(key, part, "|")
        split(part[1], corpus, " x "); label = corpus[1] " x " corpus[2] " B"
        xf = (key in ours && floor[key] > 0) ? sprintf("%.2f", ours[key] / floor[key]) : "-"
        xp = (key in ours && key in peer && peer[key] > 0) ? sprintf("%.2f", ours[key] / peer[key]) : "-"
        printf "%-18s %-18s %9.4f %9.4f %8s %-14s %9s %8s\n", label, part[2], ours[key], floor[key], xf,
          (key in peer) ? peername[key] : "-", (key in peer) ? sprintf("%.4f", peer[key]) : "-", xp
      }
    }' "$table"
  exit 0
fi

if [ "$smoke" = 1 ]; then
  files=10
  runs=1
  tag_runs=1
  audio_bytes=$((64 * 1024))
elif [ -n "$size_kb" ]; then
  audio_bytes=$((size_kb * 1024))
else
  audio_bytes=$((size_mb * 1024 * 1024))
fi

say() { echo "bench: $*"; }

if [ -z "$cli" ]; then
  cli=${QUILLMARK_BUILD_DIR:-$root/build}/quillmark-cli
  [ -x "$cli" ] || bash "$root/scripts/build.sh" >/dev/null
fi
[ -x "$cli" ] || { echo "bench: no quillmark-cli at $cli" >&2; exit 1; }

# Peers and hyperfine from Debian, in the full run only: the smoke run needs no network.
apt_updated=0
install_from_debian() {
  [ "$smoke" = 1 ] && return 1
  [ "$(id -u)" = 0 ] || return 1
  command -v apt-get >/dev/null || return 1
  if [ "$apt_updated" = 0 ]; then
    apt-get update -q >/dev/null 2>&1 || return 1
    apt_updated=1
  fi
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$1" >/dev/null 2>&1
}
have() {
  command -v "$1" >/dev/null 2>&1 && return 0
  install_from_debian "$2" && command -v "$1" >/dev/null 2>&1
}

cc=${CC:-cc}
command -v "$cc" >/dev/null 2>&1 || cc=gcc
command -v "$cc" >/dev/null 2>&1 || have gcc gcc || { echo "bench: no C compiler" >&2; exit 1; }

work=$(mktemp -d "$parent/quillmark-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
corpus=$work/corpus
mkdir "$corpus"
# A portable copy: its journal of runs is $work/bin/quillmark.journal, gone with the folder, and
# every run of the benchmark starts from no journal, whatever the build folder's copy holds.
mkdir "$work/bin"
cp "$cli" "$work/bin/quillmark-cli"
cli=$work/bin/quillmark-cli

needed_mb=$(( (2 * files * audio_bytes) / 1048576 + 64 ))
free_mb=$(df -Pm "$work" | awk 'NR == 2 { print $4 }')
if [ "$free_mb" -lt "$needed_mb" ]; then
  echo "bench: $needed_mb MB needed in $parent, $free_mb MB free" >&2
  exit 1
fi

"$cc" -O2 -o "$work/floor" "$here/floor.c"
"$cc" -O2 -o "$work/check" "$here/check.c"
"$cc" -O2 -o "$work/cut" "$here/cut.c"
"$cc" -O2 -o "$work/edit" "$here/edit.c"
"$cc" -O2 -o "$work/look" "$here/look.c"
floor=$work/floor
check=$work/check

# The audio: LAME-encoded noise when lame is there, else MPEG-1 Layer III frames of silence
# (128 kbit/s, 44.1 kHz, stereo: a 4-byte header and 413 zero bytes, 417 bytes a frame).
audio=$work/audio.mp3
if [ "$smoke" = 0 ] && have lame lame; then
  seconds=$(( audio_bytes / 16000 + 1 ))
  head -c $(( seconds * 176400 )) /dev/urandom |
    lame --quiet -r -s 44.1 --bitwidth 16 -b 128 --cbr - "$audio" 2>/dev/null
  source_kind="lame-encoded noise"
else
  frame=$work/frame
  printf '\377\373\220\000' >"$frame"
  head -c 413 /dev/zero >>"$frame"
  count=$(( (audio_bytes + 416) / 417 ))
  : >"$audio"
  block=$frame
  # Doubling a block of frames, then cut to whole frames: a few commands, not one per frame.
  while [ $(( $(stat -c %s "$block") / 417 )) -lt "$count" ]; do
    cat "$block" "$block" >"$block.2"
    mv "$block.2" "$block"
  done
  head -c $(( count * 417 )) "$block" >"$audio"
  source_kind="synthetic MPEG frames"
fi
# The audio must not end in a tag of its own: the corpus decides which files have one.
if tail -c 128 "$audio" | head -c 3 | cmp -s - <(printf TAG); then
  truncate -s -128 "$audio"
fi
audio_size=$(stat -c %s "$audio")

pad() {  # text, width: the text followed by zero bytes up to the width
  printf '%s' "$1"
  head -c $(( $2 - ${#1} )) /dev/zero
}
# What every tagger is asked to write, and the 128 bytes it comes to.
title="Bench Title"; artist="Bench Artist"; album="Bench Album"; year=2003; comment="bench"; genre=17
{ printf 'TAG'; pad "$title" 30; pad "$artist" 30; pad "$album" 30; printf '%s' "$year"; pad "$comment" 30
  printf '\021'; } >"$work/new.tag"
{ printf 'TAG'; pad "Old title" 30; pad "Old artist" 95; } >"$work/old.tag"
# The old tag once edit has changed its artist: every other byte as it was.
{ printf 'TAG'; pad "Old title" 30; pad "$artist" 95; } >"$work/edited.tag"

names=()
for i in $(seq -w 1 "$files"); do
  names+=("$i.mp3")
done
for name in "${names[@]}"; do
  cp "$audio" "$corpus/$name"
done
# Half of them tagged: the even-numbered files.
restore_half_tagged="truncate -s $audio_size *.mp3 && $floor $work/old.tag *[02468].mp3 && sync"
restore_all_tagged="truncate -s $audio_size *.mp3 && $floor $work/old.tag *.mp3 && sync"
(cd "$corpus" && eval "$restore_half_tagged")

say "corpus: $files files of $audio_size bytes ($source_kind), half of them tagged, in $work"

use_hyperfine=0
if [ "$smoke" = 0 ] && have hyperfine hyperfine; then
  use_hyperfine=1
fi

# One row of the table per tool that passed its check: task, tool, median seconds.
results=()

# median_of RUNS PREPARE COMMAND: the median wall time in seconds, each run after PREPARE, in the corpus.
median_of() {
  local runs=$1 prepare=$2 command=$3
  if [ "$use_hyperfine" = 1 ]; then
    hyperfine --style none --runs "$runs" --export-csv "$work/timing.csv" \
      --prepare "cd $corpus && $prepare" "cd $corpus && $command" >/dev/null 2>&1
    awk -F, 'NR == 2 { print $4 }' "$work/timing.csv"
  else
    local times=() start end
    for _ in $(seq "$runs"); do
      (cd "$corpus" && eval "$prepare") >/dev/null 2>&1
      start=$(date +%s.%N)
      (cd "$corpus" && eval "$command") >/dev/null 2>&1
      end=$(date +%s.%N)
      times+=("$(echo "$end - $start" | awk '{ printf "%.6f", $1 - $3 }')")
    done
    printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print (NR % 2) ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'
  fi
}

ours_wrong=0
is_ours_or_floor() {
  [[ $1 == quillmark-cli* || $1 == "C floor" || $1 == "durable cut" || $1 == "show alone" || $1 == "journaled floor" ||
     $1 == "journaled cut" ]]
}
floor_of() {
  case $1 in
    tag | edit) echo "journaled floor" ;;
    strip) echo "journaled cut" ;;
    "strip --no-journal") echo "durable cut" ;;
    guess | guess-cyr | recode | from-v2) echo "show alone" ;;  # quillmark-cli show of the same files
    *) echo "C floor" ;;
  esac
}
# measure TASK TOOL PREPARE COMMAND CHECK...: runs COMMAND once, checks the corpus, then times it.
measure() {
  local task=$1 tool=$2 prepare=$3 command=$4
  shift 4
  (cd "$corpus" && eval "$prepare") >/dev/null
  # Standard output and error apart: interleaved, the one's blocks would cut the other's names.
  if ! (cd "$corpus" && eval "$command") >"$work/run.log" 2>"$work/run.err"; then
    say "$task / $tool: the command failed, left out:"; cat "$work/run.err" "$work/run.log" | head -5 | sed 's/^/    /' || true
    is_ours_or_floor "$tool" && ours_wrong=1
    return 0
  fi
  if [ "$1" = --output ]; then
    # A job that only reads: its output names every file of the corpus.
    local named
    named=$(cat "$work/run.log" "$work/run.err" | grep -o '[0-9][0-9]*\.mp3' | sort -u | wc -l)
    if [ "$named" != "$files" ]; then
      say "$task / $tool: its output names $named of the $files files, left out:"; head -5 "$work/run.log" | sed 's/^/    /' || true
      is_ours_or_floor "$tool" && ours_wrong=1
      return 0
    fi
  elif ! (cd "$corpus" && "$check" "$@") >"$work/check.log" 2>&1; then
    say "$task / $tool: wrong result, left out:"; head -5 "$work/check.log" | sed 's/^/    /' || true
    is_ours_or_floor "$tool" && ours_wrong=1
    return 0
  fi
  local count=$tag_runs secs
  [[ $task == strip* ]] && count=$runs
  [ -n "${count_override:-}" ] && count=$count_override
  secs=$(median_of "$count" "$prepare" "$command")
  results+=("$task|$tool|$secs")
  [ -z "$rows" ] || echo "$audio_size|$files|$task|$tool|$secs" >>"$rows"
}

q() { printf '%q' "$1"; }
tag_values="--title $(q "$title") --artist $(q "$artist") --album $(q "$album") --year $year --comment $comment --genre $genre"

# The peers of a job timed once and given to its --no-journal row as well.
peers_also_for() {  # job, other job
  local row task tool secs
  for row in "${results[@]}"; do
    IFS='|' read -r task tool secs <<<"$row"
    [ "$task" = "$1" ] && ! is_ours_or_floor "$tool" || continue
    results+=("$2|$tool|$secs")
    [ -z "$rows" ] || echo "$audio_size|$files|$2|$tool|$secs" >>"$rows"
  done
}
floor_journal=$work/floor.journal  # the floors' journal, beside the program's

peers_skipped=()
if wants tag; then
measure tag "journaled floor" "$restore_half_tagged" "$floor --journal $floor_journal $work/new.tag *.mp3" \
  "$audio" --exact "$work/new.tag" "${names[@]}"
measure tag "quillmark-cli" "$restore_half_tagged" "$cli tag $tag_values *.mp3" \
  "$audio" --exact "$work/new.tag" "${names[@]}"
measure "tag --no-journal" "C floor" "$restore_half_tagged" "$floor $work/new.tag *.mp3" \
  "$audio" --exact "$work/new.tag" "${names[@]}"
measure "tag --no-journal" "quillmark-cli" "$restore_half_tagged" "$cli tag --no-journal $tag_values *.mp3" \
  "$audio" --exact "$work/new.tag" "${names[@]}"
if have id3tool id3tool; then
  measure tag "id3tool" "$restore_half_tagged" \
    "id3tool -t $(q "$title") -r $(q "$artist") -a $(q "$album") -y $year -n $comment -g $genre *.mp3" \
    "$audio" --title "$title" "${names[@]}"
else peers_skipped+=(id3tool); fi
if have id3v2 id3v2; then
  measure tag "id3v2 -1" "$restore_half_tagged" \
    "id3v2 -1 -t $(q "$title") -a $(q "$artist") -A $(q "$album") -y $year -c $comment -g $genre *.mp3" \
    "$audio" --title "$title" "${names[@]}"
else peers_skipped+=(id3v2); fi
if have mp3info mp3info; then
  measure tag "mp3info" "$restore_half_tagged" \
    "mp3info -t $(q "$title") -a $(q "$artist") -l $(q "$album") -y $year -c $comment -g $genre *.mp3" \
    "$audio" --title "$title" "${names[@]}"
else peers_skipped+=(mp3info); fi
peers_also_for tag "tag --no-journal"
fi

# Edit changes one field of tagged files and keeps every other byte of their tags.
if wants edit; then
measure edit "journaled floor" "$restore_all_tagged" "$work/edit --journal $floor_journal $(q "$artist") *.mp3" \
  "$audio" --exact "$work/edited.tag" "${names[@]}"
measure edit "quillmark-cli" "$restore_all_tagged" "$cli edit --artist $(q "$artist") *.mp3" \
  "$audio" --exact "$work/edited.tag" "${names[@]}"
measure "edit --no-journal" "C floor" "$restore_all_tagged" "$work/edit $(q "$artist") *.mp3" \
  "$audio" --exact "$work/edited.tag" "${names[@]}"
measure "edit --no-journal" "quillmark-cli" "$restore_all_tagged" "$cli edit --no-journal --artist $(q "$artist") *.mp3" \
  "$audio" --exact "$work/edited.tag" "${names[@]}"
if have id3tool id3tool; then
  measure edit "id3tool -r" "$restore_all_tagged" "id3tool -r $(q "$artist") *.mp3" \
    "$audio" --fields "Old title" "$artist" "${names[@]}"
elif ! wants tag; then peers_skipped+=(id3tool); fi
peers_also_for edit "edit --no-journal"
fi

# Show and detect only read: the half-tagged corpus once, then no preparation between runs.
if wants show || wants detect; then
  (cd "$corpus" && eval "$restore_half_tagged")
fi
if wants show; then
measure show "C floor" ":" "$work/look show *.mp3" --output
measure show "quillmark-cli" ":" "$cli show *.mp3" --output
if have id3tool id3tool; then measure show "id3tool" ":" "id3tool *.mp3" --output; fi
# mp3info exits 1 when a file has no tag, which half of them have not.
if have mp3info mp3info; then measure show "mp3info" ":" "mp3info *.mp3; true" --output; fi
fi
if wants detect; then
measure detect "C floor" ":" "$work/look detect *.mp3" --output
measure detect "quillmark-cli" ":" "$cli detect *.mp3" --output
if command -v mediainfo >/dev/null 2>&1; then
  measure detect "mediainfo" ":" "mediainfo *.mp3" --output
fi
fi

# Show on files that carry what real collections carry: an ID3v2.3 tag of 1 KB, an APEv2 tag and
# an ID3v1 tag (bench/layout-corpus.py), against a floor that reads each file's first 4 KiB and
# last 160 bytes and the taggers that read ID3v2. The Python peers take seconds a run: 3 runs.
if wants layout; then
  saved_corpus=$corpus
  corpus=$work/layout
  mkdir "$corpus"
  python3 "$here/layout-corpus.py" "$audio" "$corpus" "${names[@]}"
  measure layout "C floor" ":" "$work/look layout *.mp3" --output
  measure layout "quillmark-cli" ":" "$cli show *.mp3" --output
  if ! grep -q "ID3v2:   2.3.0, 1024 bytes" "$work/run.log"; then
    say "layout / quillmark-cli: show does not name the ID3v2 tag"; ours_wrong=1
  fi
  count_override=$(( smoke ? 1 : 3 ))
  if have id3v2 id3v2; then measure layout "id3v2 -l" ":" "id3v2 -l *.mp3" --output; fi
  if have mid3v2 python3-mutagen; then measure layout "mid3v2 -l" ":" "mid3v2 -l *.mp3" --output; fi
  if have eyeD3 eyed3; then measure layout "eyeD3" ":" "eyeD3 --no-color *.mp3" --output; fi
  count_override=""
  rm -rf "$corpus"
  corpus=$saved_corpus
fi

# The encoding guess and the jobs that read a file's ID3v2 tag as well, each against show of the
# same files. Their Cyrillic corpora take their texts from the guess's evaluation set, the names
# of iso-codes' catalogues (bench/cyrillic-corpus.py).
cyrillic_texts() {
  [ -e /usr/share/locale/be/LC_MESSAGES/iso_3166-1.mo ] && return 0
  install_from_debian iso-codes && [ -e /usr/share/locale/be/LC_MESSAGES/iso_3166-1.mo ]
}
# guess: show, which guesses each tag's encoding, against show --no-looks-like, on the half-tagged
# corpus of ASCII tags and on 20,000 tags of Windows-1251, KOI8-R and CP866 text in turn.
if wants guess; then
  (cd "$corpus" && eval "$restore_half_tagged")
  measure guess "show alone" ":" "$cli show --no-looks-like *.mp3" --output
  measure guess "quillmark-cli" ":" "$cli show *.mp3" --output
  if cyrillic_texts; then
    saved_corpus=$corpus
    corpus=$work/cyrillic
    mkdir "$corpus"
    python3 "$here/cyrillic-corpus.py" "$audio" "$corpus" "${names[@]}"
    measure guess-cyr "show alone" ":" "$cli show --no-looks-like *.mp3" --output
    measure guess-cyr "quillmark-cli" ":" "$cli show *.mp3" --output
    if ! grep -q "Looks like: KOI8-R text" "$work/run.log" || ! grep -q "Looks like: CP866 text" "$work/run.log"; then
      say "guess-cyr / quillmark-cli: show does not tell the KOI8-R and CP866 tags"; ours_wrong=1
    fi
    rm -rf "$corpus"
    corpus=$saved_corpus
  else
    say "guess-cyr: no iso-codes catalogues for the Cyrillic corpus, left out"
  fi
fi
# recode: the dry runs of recode and of tag --from-v2 against show, on files with an ID3v2.3 tag
# of UTF-16 text frames and an ID3v1 tag of the same texts in Windows-1251, KOI8-R or CP866.
if wants recode; then
  if cyrillic_texts; then
    saved_corpus=$corpus
    corpus=$work/cyrillic-id3v2
    mkdir "$corpus"
    python3 "$here/cyrillic-corpus.py" --id3v2 "$audio" "$corpus" "${names[@]}"
    measure recode "show alone" ":" "$cli show *.mp3" --output
    measure recode "quillmark-cli" ":" "$cli recode --dry-run *.mp3" --output
    if ! grep -q "read as KOI8-R as its ID3v2 tag has it" "$work/run.log"; then
      say "recode / quillmark-cli: the dry run does not take the ID3v2 tag's reading"; ours_wrong=1
    fi
    measure from-v2 "show alone" ":" "$cli show *.mp3" --output
    measure from-v2 "quillmark-cli" ":" "$cli tag --from-v2 --dry-run *.mp3" --output
    if ! grep -q "from ID3v2: title TIT2, artist TPE1, album TALB" "$work/run.log"; then
      say "from-v2 / quillmark-cli: the dry run does not take the fields from the ID3v2 tag"; ours_wrong=1
    fi
    rm -rf "$corpus"
    corpus=$saved_corpus
  else
    say "recode: no iso-codes catalogues for the Cyrillic corpus, left out"
  fi
fi

# The removal cuts each file in place and has every cut on the disk before it reports; the floor
# does the same with one fdatasync a file.
if wants strip; then
if [ "$recursive" = 1 ]; then ours_files="--recursive ."; else ours_files="*.mp3"; fi
measure strip "journaled cut" "$restore_all_tagged" "$work/cut --journal $floor_journal *.mp3" "$audio" --none "${names[@]}"
measure strip "quillmark-cli" "$restore_all_tagged" "$cli strip $ours_files" "$audio" --none "${names[@]}"
measure "strip --no-journal" "durable cut" "$restore_all_tagged" "$work/cut *.mp3" "$audio" --none "${names[@]}"
measure "strip --no-journal" "quillmark-cli" "$restore_all_tagged" "$cli strip --no-journal $ours_files" "$audio" \
  --none "${names[@]}"
if command -v mp3info >/dev/null 2>&1; then
  measure strip "mp3info -d" "$restore_all_tagged" "mp3info -d *.mp3" "$audio" --none "${names[@]}"
fi
if command -v id3v2 >/dev/null 2>&1; then
  measure strip "id3v2 -s" "$restore_all_tagged" "id3v2 -s *.mp3" "$audio" --none "${names[@]}"
fi
peers_also_for strip "strip --no-journal"
fi
[ ${#peers_skipped[@]} -gt 0 ] && say "not installed, left out: ${peers_skipped[*]}"

seconds_of() {  # task, tool
  local row
  for row in "${results[@]}"; do
    IFS='|' read -r task tool secs <<<"$row"
    [ "$task" = "$1" ] && [ "$tool" = "$2" ] && { echo "$secs"; return; }
  done
  echo ""
}
ratio() { [ -n "$1" ] && [ -n "$2" ] && awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }' || echo "-"; }

echo
if [ "$use_hyperfine" = 1 ]; then timer="hyperfine"; else timer="date loop"; fi
echo "$files files of $audio_size bytes, median of $tag_runs run(s) for tag, edit, show and detect, $runs for strip ($timer)"
printf '%-18s %-16s %10s %10s\n' job tool seconds "x floor"
for row in "${results[@]}"; do
  IFS='|' read -r task tool secs <<<"$row"
  printf '%-18s %-16s %10.4f %10s\n' "$task" "$tool" "$secs" "$(ratio "$secs" "$(seconds_of "$task" "$(floor_of "$task")")")"
done

if [ "$ours_wrong" = 1 ]; then
  echo "bench: quillmark-cli or the floor gave a wrong result" >&2
  exit 1
fi
if [ "$smoke" = 1 ]; then
  echo "bench: smoke run: every result checked, no targets judged"
  exit 0
fi

# Each job against its floor (within 1.3 times; layout 2; show with the guess 1.1 times show;
# the recode and --from-v2 dry runs 3 times show) and its fastest peer (faster than it).
verdict() { awk -v r="$1" -v t="$2" 'BEGIN { print (r != "-" && r <= t) ? "met" : "missed" }'; }
echo
for job in tag "tag --no-journal" edit "edit --no-journal" show detect layout guess guess-cyr recode from-v2 strip "strip --no-journal"; do
  case $job in
    guess-cyr) wants guess || continue ;;
    from-v2) wants recode || continue ;;
    *) wants "${job%% *}" || continue ;;
  esac
  ours=$(seconds_of "$job" "quillmark-cli")
  [ -n "$ours" ] || continue
  floor_name=$(floor_of "$job")
  r=$(ratio "$ours" "$(seconds_of "$job" "$floor_name")")
  # Show of the layout corpus reads the ID3v2 tag and two more blocks: within twice its floor.
  limit=1.30
  case $job in layout) limit=2.00 ;; guess | guess-cyr) limit=1.10 ;; recode | from-v2) limit=3.00 ;; esac
  printf '%-19s quillmark-cli / %s = %s (target <= %s): %s\n' "$job:" "$floor_name" "$r" "$limit" "$(verdict "$r" "$limit")"
  fastest="" fastest_s=""
  for row in "${results[@]}"; do
    IFS='|' read -r task tool secs <<<"$row"
    [ "$task" = "$job" ] || continue
    is_ours_or_floor "$tool" && continue
    if [ -z "$fastest_s" ] || awk -v a="$secs" -v b="$fastest_s" 'BEGIN { exit !(a < b) }'; then
      fastest=$tool fastest_s=$secs
    fi
  done
  if [ -n "$fastest" ]; then
    r=$(ratio "$ours" "$fastest_s")
    printf '%-19s quillmark-cli / fastest peer (%s) = %s (target < 1): %s\n' "$job:" "$fastest" "$r" "$(verdict "$r" 0.999999)"
  fi
done
