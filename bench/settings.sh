#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times one load of the settings file, and the memory it takes, through quillmark-cli: `tag
# --settings FILE --dry-run` reads every key of the file once and touches nothing. The files are
# the largest that are read (1 MiB): blank lines only, short keys only, and keys in a section the
# program never reads; plus one of 5 MB, which is refused unread.
#
#   bash bench/settings.sh [--cli PATH] [--runs R]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
cli=$root/build/quillmark-cli
runs=5
while [ $# -gt 0 ]; do
  case $1 in
    --cli) cli=$2; shift 2 ;;
    --runs) runs=$2; shift 2 ;;
    -h|--help) sed -n '2,7p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench: unknown argument $1" >&2; exit 2 ;;
  esac
done
[ -x "$cli" ] || { echo "bench: no quillmark-cli at $cli (build it first: bash scripts/build.sh)" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-settings-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
head -c 4096 /dev/zero > "$work/song.mp3"

mib=$((1 << 20))
# Each file ends in the keys that are read, so that the whole file must be scanned.
tail_keys=$'[ID3v1]\r\nArtist=A\r\n[ComponentState]\r\nAppendFileName=0\r\n'
make_file() {  # NAME LINE: LINE repeated up to 1 MiB in all, then the keys
  local name=$1 line=$2
  { yes "$line" | head -c $((mib - ${#tail_keys} - 1)) || true; printf '\n%s' "$tail_keys"; } > "$work/$name"
}
make_file blank-lines.ini ''
make_file short-keys.ini 'k=v'
make_file other-section.ini $'[Other]\nTitle=x\nArtist=y'
{ yes '' | head -c $((5 * 1000 * 1000)) || true; } > "$work/five-mb.ini"

printf '%-18s %10s %12s %14s\n' file bytes "median s" "max RSS KiB"
for name in blank-lines.ini short-keys.ini other-section.ini five-mb.ini; do
  file=$work/$name
  times=()
  rss=0
  for _ in $(seq "$runs"); do
    if [ -x /usr/bin/time ]; then
      /usr/bin/time -o "$work/time" -f '%e %M' "$cli" tag --settings "$file" --dry-run "$work/song.mp3" \
        >/dev/null 2>&1 || true
      out=$(tail -n 1 "$work/time")
      times+=("${out% *}")
      [ "${out#* }" -gt "$rss" ] && rss=${out#* }
    else
      start=$(date +%s.%N)
      "$cli" tag --settings "$file" --dry-run "$work/song.mp3" >/dev/null 2>&1 || true
      times+=("$(echo "$(date +%s.%N) - $start" | bc)")
      rss=unknown
    fi
  done
  median=$(printf '%s\n' "${times[@]}" | sort -n | sed -n "$(((runs + 1) / 2))p")
  printf '%-18s %10s %12s %14s\n' "$name" "$(stat -c %s "$file")" "$median" "$rss"
done
