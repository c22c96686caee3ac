#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A Unix symbolic link inside a tree that quillmark-cli.exe walks, to a file outside it, made
# before the walk. Wine shows such a link as a plain file, so only the final path of the file
# opened tells it from the tree's own files: the link is skipped as the walk skips one, named on
# standard error and counted in the walk's last line, and the file it leads to keeps its bytes.
# The tree's other files are done, also where the folder named is itself a link: the root's final
# path is taken too, so a link above the tree changes nothing.
#   tests/windows-cli/cli-walk-links.sh WINDOWS-CLI-EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_cli=$(realpath "$1")
build=$(dirname "$windows_cli")
work=$(mktemp -d "$build/cli-walk-links-XXXXXX")
trap 'rm -rf "$work"' EXIT
run() { QUILLMARK_WINDOWS_BUILD_DIR=$build timeout 120 "$here/../../scripts/windows/wine-run.sh" "$windows_cli" "$@"; }
windows() { printf 'Z:%s' "${1//\//\\}"; }

audio() { head -c 1000 /dev/zero | tr '\0' 'a'; }
tag() { printf 'TAG%0125d' 0; }
mkdir -p "$work/home"
{ audio; tag; } >"$work/home/song.mp3"
before=$(md5sum <"$work/home/song.mp3")
for tree in tagged stripped; do
  mkdir -p "$work/$tree"
  { audio; tag; } >"$work/$tree/a.mp3"
  { audio; tag; } >"$work/$tree/c.mp3"
  ln -s "$work/home/song.mp3" "$work/$tree/b.mp3"
done
ln -s stripped "$work/linked"
[ "$(id -u)" -ne 0 ] || [ -z "${QUILLMARK_WINE_USER:-}" ] || chown -R "$QUILLMARK_WINE_USER": "$work"

failed=0
fail() { printf 'cli-walk-links: %s: FAILED: %s\n' "$1" "$2" >&2; failed=1; }
check() {  # check COMMAND-WORD TREE-NAMED TREE SUMMARY WORDS...
  local word=$1 named=$2 tree=$3 summary=$4 status=0
  shift 4
  run "$@" "$(windows "$work/$named")" >"$work/out" 2>"$work/err" </dev/null || status=$?
  local what="$word --recursive $named"
  [ "$status" -eq 0 ] || fail "$what" "status $status"
  [ "$(md5sum <"$work/home/song.mp3")" = "$before" ] || fail "$what" "the file outside the tree was changed"
  for name in a.mp3 c.mp3; do
    if [ "$word" = strip ]; then
      [ "$(wc -c <"$work/$tree/$name")" -eq 1000 ] || fail "$what" "$name was not stripped"
    else
      [ "$(tail -c 128 "$work/$tree/$name" | head -c 9)" = TAGWalked ] || fail "$what" "$name was not tagged"
    fi
  done
  printf '%s\n' "$summary" | cmp -s - "$work/out" || fail "$what" "standard output: $(cat "$work/out")"
  printf 'quillmark-cli: %s: %s\\b.mp3: skipped, symbolic link, not followed\nquillmark-cli: %s: the walk skipped 1 file(s): 1 symbolic link(s), not followed\n' \
    "$word" "$(windows "$work/$named")" "$word" | cmp -s - "$work/err" || fail "$what" "standard error: $(cat "$work/err")"
  [ "$failed" -ne 0 ] || echo "cli-walk-links: $what: the link was skipped, the outside file unchanged"
}
check tag tagged tagged "2 file(s) were processed successfully!" tag --recursive --title Walked
check strip linked stripped "2 file(s) were processed successfully! ID3 tags are removed." strip --recursive
exit $failed
