#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds Quillmark into build/ (or the folder given as $QUILLMARK_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja "$@"
cmake --build "$build"
