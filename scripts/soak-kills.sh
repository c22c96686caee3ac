#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The kill loop of scripts/soak.sh --kills: ROUNDS rounds over a small collection (Cyrillic names,
# tags, Lyrics3v2 and TAG+ blocks before them), each a real run of the built quillmark-cli ended by
# SIGKILL at a random point, then undo, then the check that every file holds the bytes and the name
# it had before the round. The program runs as a copy of its own in the work folder, so that its
# journal lies there too.
#   scripts/soak-kills.sh [ROUNDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
rounds=${1:-300}

command -v python3 >/dev/null || { echo "soak: python3 is needed for the checks" >&2; exit 2; }
bash "$root/scripts/build.sh" >/dev/null
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-soak-kills-XXXXXX")
keep=0
trap '[ $keep = 1 ] || rm -rf "$work"' EXIT
mkdir "$work/bin"
cp "$build/quillmark-cli" "$work/bin/quillmark-cli"
cli="$work/bin/quillmark-cli"
music="$work/music"

python3 - "$music" <<'PYTHON'
import os, random, sys
rng = random.Random(20270103)
top = sys.argv[1]
os.makedirs(top)
words = ["Группа", "крови", "Кино", "Звезда", "Ночь", "Щука", "Ёж", "Song", "Intro", "Юла"]
def lyrics3v2(text):
    content = b"LYRICSBEGIN" + b"IND00002" + b"10" + b"LYR" + b"%05d" % len(text) + text
    return content + b"%06d" % len(content) + b"LYRICS200"
for i in range(24):
    audio = bytearray(rng.randbytes(rng.randint(200, 20000)))
    if audio[-128:-125] == b"TAG":
        audio[-128] = ord("t")
    data = bytes(audio)
    if i % 4 == 1:
        data += b"TAG" + rng.randbytes(125)
    if i % 4 == 2:
        data += lyrics3v2(b"la la") + b"TAG+" + rng.randbytes(223) + b"TAG" + rng.randbytes(125)
    name = f"{i:02d} - {' '.join(rng.choice(words) for _ in range(2))}.mp3"
    with open(os.path.join(top, name), "wb") as out:
        out.write(data)
PYTHON

snapshot() {
  python3 - "$music" <<'PYTHON'
import hashlib, os, sys
for name in sorted(os.listdir(sys.argv[1])):
    with open(os.path.join(sys.argv[1], name), "rb") as source:
        print(hashlib.sha256(source.read()).hexdigest(), name)
PYTHON
}

# The journal's newest run: "ID closed" or "ID open"; "none" before the first.
newest_run() {
  python3 - "$work/bin/quillmark.journal" <<'PYTHON'
import os, sys
newest, closed = None, set()
if os.path.exists(sys.argv[1]):
    for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
        words = line.split(" ")
        if words[0] == "run":
            newest = words[1]
        elif words[0] == "close":
            closed.add(words[1])
print("none" if newest is None else f"{newest} {'closed' if newest in closed else 'open'}")
PYTHON
}

fail() {
  keep=1
  echo "soak: FAILED in round $1: $2; the files and the journal are kept in $work" >&2
  exit 1
}

# A run of cli with its words, ended at the seam named or, with "outside", by kill -9 from outside
# after a random moment of up to 8 ms. Its status is not looked at: the kill may come after the
# run ended.
killed_run() {
  local at=$1
  shift
  if [ "$at" = outside ]; then
    "$cli" "$@" >/dev/null 2>&1 &
    local pid=$!
    sleep "0.00$((RANDOM % 9))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  else
    # In a subshell of its own, whose note of the kill goes nowhere.
    (QUILLMARK_TEST_KILL_AT=$at "$cli" "$@" >/dev/null 2>&1 || true) 2>/dev/null
  fi
}

commands=("tag --title Soak --v11 --track 3" "edit --artist Кино --translit" "strip" "tag --from-name --translit"
          "edit --comment Раунд --rename=%t")
seams=(journal-before-flush journal-after-flush file-written between-files outside)
started=$(date +%s)
kills_in_undo=0
unjournaled=0
for round in $(seq 1 "$rounds"); do
  before=$(snapshot)
  read -r -a words <<<"${commands[RANDOM % ${#commands[@]}]}"
  seam=${seams[RANDOM % ${#seams[@]}]}
  [ "$seam" = outside ] || seam="$seam:$((RANDOM % 24 + 1))"
  mapfile -t files < <(find "$music" -type f | sort)
  last=$(newest_run)
  killed_run "$seam" "${words[@]}" -- "${files[@]}"
  if [ "$(newest_run)" = "$last" ]; then
    # Killed before its run was journaled: it changed nothing, and undo would put back another run.
    [ "$(snapshot)" = "$before" ] || fail "$round" "${words[*]} killed at $seam before its journal, files changed"
    unjournaled=$((unjournaled + 1))
    continue
  fi
  if ((RANDOM % 4 == 0)); then
    kills_in_undo=$((kills_in_undo + 1))
    killed_run "undo-between-files:$((RANDOM % 12 + 1))" undo
    # An undo that got to its end is done; the next would undo it.
    [[ $(newest_run) == *" closed" ]] && { [ "$(snapshot)" = "$before" ] || fail "$round" "the undo's files differ"; continue; }
  fi
  "$cli" undo >"$work/undo.out" 2>"$work/undo.err" || fail "$round" "undo after ${words[*]} killed at $seam: $(cat "$work/undo.err")"
  [ "$(snapshot)" = "$before" ] || fail "$round" "the files differ after ${words[*]} killed at $seam, then undo"
done
echo "soak: kills passed: $rounds rounds ($kills_in_undo with the undo killed too, $unjournaled killed before their" \
  "journal), $(( $(date +%s) - started )) s"
