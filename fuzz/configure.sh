#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Configures and builds the fuzz targets in the folder given (clang++, libFuzzer, ASan and UBSan).
# Only the core libraries, the window model and the targets are built there: no tests, no Qt
# window, and Qt is not even looked for, so the window model building here shows it needs no toolkit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
folder=$1
cmake -S "$root" -B "$folder" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DQUILLMARK_FUZZ=ON \
  -DQUILLMARK_BUILD_TESTS=OFF -DQUILLMARK_BUILD_UI=OFF
cmake --build "$folder" --target quillmark_fuzzers quillmark_window
