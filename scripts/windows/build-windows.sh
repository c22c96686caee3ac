#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Cross-builds the core, quillmark-cli and the test programs as 32-bit Windows programs into
# build-windows/ (or $QUILLMARK_WINDOWS_BUILD_DIR), statically linked, with Debian's mingw-w64.
# Installs the Windows packages first (scripts/setup.sh --windows). Extra arguments go to cmake;
# -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-x86_64-w64-mingw32.cmake builds for 64-bit Windows.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
bash "$root/scripts/setup.sh" --windows
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-i686-w64-mingw32.cmake" \
  -DQUILLMARK_BUILD_UI=OFF "$@"
cmake --build "$build"
