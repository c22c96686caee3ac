#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The memory the window's parse of a drop of N files (default 100,000) adds at its peak, measured
# in one process on a uri-list of N existing empty files under a folder whose path is 84
# characters long, as a file manager offers it. Needs the Linux build (build/ or
# $QUILLMARK_BUILD_DIR) and Qt's development files.
#   bash bench/drop-memory.sh [N]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
build=${QUILLMARK_BUILD_DIR:-$root/build}
count=${1:-100000}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-drop-XXXXXX")
trap 'rm -rf "$work"' EXIT
folder=$work/$(printf 'm%.0s' $(seq 1 $(( 84 - ${#work} - 1 ))))
mkdir -p "$folder"
(cd "$folder" && seq 0 $(( count - 1 )) | sed 's/$/.mp3/' | xargs touch)
g++ -std=c++20 -O2 -fPIC -I"$root/src" $(pkg-config --cflags Qt6Core) "$here/drop-urls.cpp" "$root/src/ui/DropUrls.cpp" \
  "$root/src/processing/JobInterfaces.cpp" \
  -o "$work/drop-urls" "$build/src/platform/libquillmark_platform.a" "$build/src/text/libquillmark_text.a" \
  $(pkg-config --libs Qt6Core)
"$work/drop-urls" "$folder" "$count"
