#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Soak test, outside the test command: a few thousand files through cycles of tagging (with the
# title and track from the name and a transliterating rename), retagging as ID3v1.1, renaming
# back to new Cyrillic names and tag removal, all through the built quillmark-cli. After every
# step it checks that each file's audio bytes (the file without its one trailing tag) hash as
# they did at the start, that no file is missing or duplicated, that no temporary file is left,
# and that every file has exactly the tag the step leaves: one after tagging, none after removal.
#   scripts/soak.sh [FILES] [CYCLES]      (3000 files and 5 cycles by default)
# With --kills, a loop of SIGKILLs instead: each round runs a real tag, edit, strip or renaming run
# over a small collection, killed at a random point (one of the journal's seams, or at a random
# moment from outside), then undo (itself killed now and then, and then run again), and checks
# that every file holds the bytes and the name it had before the round.
#   scripts/soak.sh --kills [ROUNDS]      (300 rounds by default)
# Needs python3 for the checks. Leaves nothing behind unless a check fails (then it says where).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
if [ "${1:-}" = --kills ]; then
  exec bash "$root/scripts/soak-kills.sh" "${2:-300}"
fi
files=${1:-3000}
cycles=${2:-5}

command -v python3 >/dev/null || { echo "soak: python3 is needed for the checks" >&2; exit 2; }
bash "$root/scripts/build.sh" >/dev/null
cli="$build/quillmark-cli"
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-soak-XXXXXX")
keep=0
trap '[ $keep = 1 ] || rm -rf "$work"' EXIT

checker="$work/check.py"
cat >"$checker" <<'PYTHON'
import hashlib, os, random, sys

def audio_of(data):
    # Audio made here never ends in a block that begins with "TAG", so one trailing tag is exact.
    return data[:-128] if len(data) >= 128 and data[-128:-125] == b"TAG" else data

def walk(top):
    for folder, _, names in os.walk(top):
        for name in names:
            yield os.path.join(folder, name), name

def make(top, count, rng):
    words = ["Группа", "крови", "Кино", "Звезда", "Ночь", "ДДТ", "Осень", "Щука", "Ёж", "объезд", "Love", "it's",
             "Ъ", "Я", "Song", "Intro", "Юла"]
    manifest = []
    for i in range(count):
        folder = os.path.join(top, "music", f"disc{i % 7}")
        os.makedirs(folder, exist_ok=True)
        size = rng.choice([128, 129, 1000, 1023, 1024, 1025, 1152]) if i % 50 == 0 else rng.randint(200, 60000)
        audio = bytearray(rng.randbytes(size))
        if len(audio) >= 128 and audio[-128:-125] == b"TAG":
            audio[-128] = ord("t")
        title = " ".join(rng.choice(words) for _ in range(rng.randint(1, 4)))
        name = f"{i % 100:02d} - {title} {i}"
        extension = ".MP3" if i % 97 == 0 else ".mp3"
        data = bytes(audio)
        if i % 3 == 0:  # some start with a tag of their own
            data += b"TAG" + rng.randbytes(125)
        with open(os.path.join(folder, name + extension), "wb") as out:
            out.write(data)
        manifest.append(hashlib.sha256(bytes(audio)).hexdigest())
    with open(os.path.join(top, "manifest"), "w") as out:
        out.write("\n".join(sorted(manifest)) + "\n")

def check(top, expect, step):
    with open(os.path.join(top, "manifest")) as source:
        manifest = source.read().split()
    hashes, problems, latin = [], [], 0
    for path, name in walk(os.path.join(top, "music")):
        latin += name.isascii()
        if name.endswith(".$$$") or name.endswith(".new"):
            problems.append(f"temporary file left: {path}")
            continue
        with open(path, "rb") as source:
            data = source.read()
        tagged = len(data) >= 128 and data[-128:-125] == b"TAG"
        if expect == "none" and tagged:
            problems.append(f"still has a tag: {path}")
        if expect == "one" and name.endswith(".mp3") and not tagged:
            problems.append(f"has no tag: {path}")
        if tagged and len(data) >= 256 and data[-256:-253] == b"TAG" and expect != "any":
            problems.append(f"has two tags: {path}")
        hashes.append(hashlib.sha256(audio_of(data)).hexdigest())
    if sorted(hashes) != manifest:
        missing = len(set(manifest) - set(hashes))
        unknown = len(set(hashes) - set(manifest))
        duplicated = len(hashes) - len(set(hashes))
        problems.append(f"{len(hashes)} files ({len(manifest)} at the start): {missing} audio hashes missing, "
                        f"{unknown} changed or unknown, {duplicated} duplicated")
    for problem in problems[:20]:
        print(f"soak: {step}: {problem}", file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f"soak: {step}: {len(hashes)} files ({latin} named in Latin letters only), every audio hash as at the start")

def rename_back(top, rng):
    # New Cyrillic names for a third of the files, never over an existing one, for the next rename.
    words = ["Песня", "Ночь", "Звезда", "Ёлка", "Щ", "Мир"]
    for path, name in list(walk(os.path.join(top, "music"))):
        if rng.random() < 0.34:
            stem, dot, extension = name.rpartition(".")
            new = os.path.join(os.path.dirname(path), f"{name[:2]} - {rng.choice(words)} {rng.randint(0, 10**6)}.{extension}")
            if not os.path.exists(new):
                os.rename(path, new)

command, top = sys.argv[1], sys.argv[2]
if command == "make":
    make(top, int(sys.argv[3]), random.Random(20261222))
elif command == "check":
    check(top, sys.argv[3], sys.argv[4])
elif command == "rename-back":
    rename_back(top, random.Random(int(sys.argv[3])))
PYTHON

run_cli() {
  # Every path of the collection, a few hundred at a time, as a file manager's drops would come.
  find "$work/music" -type f -print0 | sort -z | xargs -0 -n 400 "$cli" "$@" -- >/dev/null
}

fail() {
  keep=1
  echo "soak: FAILED at $1; the files are kept in $work" >&2
  exit 1
}

started=$(date +%s)
python3 "$checker" make "$work" "$files"
python3 "$checker" check "$work" any "start" || fail "start"
for cycle in $(seq 1 "$cycles"); do
  run_cli tag --from-name --translit --artist "Кино" --year 1989 --genre 17 || fail "cycle $cycle: tag"
  python3 "$checker" check "$work" one "cycle $cycle: tagged and renamed" || fail "cycle $cycle: tag"
  run_cli tag --v11 --from-name --comment "Цикл $cycle" || fail "cycle $cycle: retag"
  python3 "$checker" check "$work" one "cycle $cycle: retagged as ID3v1.1" || fail "cycle $cycle: retag"
  python3 "$checker" rename-back "$work" "$cycle"
  python3 "$checker" check "$work" one "cycle $cycle: renamed back to Cyrillic" || fail "cycle $cycle: rename back"
  run_cli strip || fail "cycle $cycle: strip"
  python3 "$checker" check "$work" none "cycle $cycle: tags removed" || fail "cycle $cycle: strip"
  run_cli strip || fail "cycle $cycle: strip again"
  python3 "$checker" check "$work" none "cycle $cycle: removal of no tag" || fail "cycle $cycle: strip again"
done
echo "soak: passed: $files files, $cycles cycles, $(( $(date +%s) - started )) s"
