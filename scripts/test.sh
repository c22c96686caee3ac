#!/usr/bin/env bash
# Builds Quillmark and runs every test, four ways:
#   1. the normal build in build/ (or $QUILLMARK_BUILD_DIR), every CTest suite;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in <that>-asan,
#      where any report ends the test that made it;
#   3. each libFuzzer target of fuzz/ for a few seconds on its corpus, built with clang in <that>-fuzz;
#   4. the Windows build (32-bit, mingw-w64) in build-windows/, its suites under Wine, and
#      quillmark-cli.exe against the Linux quillmark-cli (scripts/test-windows.sh). Only this stage
#      installs the Windows packages.
# scripts/fuzz-long.sh runs the fuzz targets for longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
jobs=${QUILLMARK_JOBS:-$(nproc)}

bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build-asan" -G Ninja -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build "$build-asan"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build-asan" --output-on-failure --no-tests=error -j "$jobs"

bash "$root/fuzz/configure.sh" "$build-fuzz"
ctest --test-dir "$build-fuzz" --output-on-failure --no-tests=error -j "$jobs"

bash "$root/scripts/test-windows.sh" "$build"
