#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The memory the window's parse of a drop of N files (default 100,000) adds at its peak, measured
# in one process on a uri-list of N existing empty files under a folder whose path is 84
# characters long, as a file manager offers it (its bytes as they came). With --window, the whole
# drop instead: the Qt window (offscreen) parses the list and tags the N files (of 1000 bytes
# each), and its largest resident memory is given beside its memory at rest. Needs the Linux
# build (build/ or $QUILLMARK_BUILD_DIR) and Qt's development files. The window's drop is
# journaled into a new journal beside its settings, or with --past-limits into one of 100 runs, so
# that the drop's close rewrites it; the journal's size and runs after the drop are told.
#   bash bench/drop-memory.sh [--window [--past-limits]] [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QUILLMARK_BUILD_DIR:-$root/build}
window=
past_limits=
if [ "${1:-}" = --window ]; then window=1; shift; fi
if [ -n "$window" ] && [ "${1:-}" = --past-limits ]; then past_limits=1; shift; fi
count=${1:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-drop-XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/$(printf 'm%.0s' $(seq 1 $(( 84 - ${#work} - 1 ))))
mkdir -p "$folder"
# The window model and the core below it, which the parse asks which dropped paths it takes.
libs="$build/src/window/libquillmark_window.a $build/src/processing/libquillmark_processing.a
  $build/src/tagstore/libquillmark_tagstore.a $build/src/codecs/libquillmark_codecs.a
  $build/src/translit/libquillmark_translit.a $build/src/platform/libquillmark_platform.a
  $build/src/text/libquillmark_text.a"
if [ -z "$window" ]; then
  (cd "$folder" && seq 0 $(( count - 1 )) | sed 's/$/.mp3/' | xargs touch)
  g++ -std=c++20 -O2 -fPIC -I"$root/src" -I"$build/generated" $(pkg-config --cflags Qt6Core) "$here/drop-urls.cpp" \
    "$root/src/ui/DropUrls.cpp" -o "$work/drop-urls" $libs $(pkg-config --libs Qt6Core)
  "$work/drop-urls" "$folder" "$count"
  exit
fi
head -c 1000 /dev/urandom >"$work/song"
# tee writes a thousand copies a process.
(cd "$folder" && seq 0 $(( count - 1 )) | awk '{ printf "%d.mp3\n", $1 }' | xargs -n 1000 sh -c 'tee "$@" <../song >/dev/null' sh)
g++ -std=c++20 -O2 -fPIC -I"$root/src" -I"$build/generated" $(pkg-config --cflags Qt6Widgets) "$here/window-drop.cpp" \
  -o "$work/window-drop" "$build/src/ui/libquillmark_ui.a" "$build"/src/ui/CMakeFiles/quillmark_ui_resources_1.dir/.rcc/*.o \
  $libs $(pkg-config --libs Qt6Widgets Qt6Svg xcb)
if [ -n "$past_limits" ]; then
  # 100 runs of one file each by a portable copy of the command-line tool, its journal moved to the window's.
  mkdir "$work/bin" "$work/one" && cp "$build/quillmark-cli" "$work/bin/" && cp "$work/song" "$work/one/song.mp3"
  for (( run = 0; run < 100; ++run )); do "$work/bin/quillmark-cli" tag --artist "Run $run" "$work/one/song.mp3" >/dev/null; done
  mv "$work/bin/quillmark.journal" "$work/quillmark.journal"
fi
(cd "$work" && XDG_RUNTIME_DIR="$work" ./window-drop "$folder" "$count" "$work/quillmark.ini")
echo "the journal after the drop: $(stat -c %s "$work/quillmark.journal") bytes, $(grep -c '^run ' "$work/quillmark.journal") run(s)"
