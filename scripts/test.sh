#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillmark and runs every test, in five stages:
#   1. the normal build in build/ (or $QUILLMARK_BUILD_DIR), every CTest suite;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in
#      <that>-asan/build, where any report ends the test that made it; <that>-asan is made 0700, as
#      a private clone's folder is, so that this stage shows that the tests pass wherever the
#      project lives (the unprivileged user of a test cannot enter the build tree);
#   3. each libFuzzer target of fuzz/ for a few seconds on its corpus, built with clang in <that>-fuzz;
#   4. the install stage (tests/install/run.sh): the normal build installed into temporary prefixes
#      and validated, and the packages of scripts/package.sh (release build in <that>-package);
#      the .deb is installed and removed again only in CI or with QUILLMARK_TEST_DEB=1;
#   5. the Windows build (32-bit, mingw-w64) in build-windows/, its suites under Wine, and
#      quillmark-cli.exe against the Linux quillmark-cli (scripts/windows/test-windows.sh). Only this stage
#      installs the Windows packages.
# It ends with one line for all stages: "normal: N passed; sanitizers (in a 0700 folder): N passed;
# fuzz: 14 targets clean; ...".
# A stage adds its part with add_to_summary. Each stage runs with TMPDIR set to a fresh 1777 folder of
# its own that must be empty when the stage ends (scripts/lib/stage.sh). scripts/fuzz-long.sh runs the
# fuzz targets for longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
source "$root/scripts/lib/stage.sh"
build=${QUILLMARK_BUILD_DIR:-$root/build}
jobs=${QUILLMARK_JOBS:-$(nproc)}

summary=()
add_to_summary() { summary+=("$1"); }
logs=$(mktemp -d)
stage_tmpdir=
trap 'rm -rf "$logs" ${stage_tmpdir:+"$stage_tmpdir" "$stage_tmpdir.runtime"}' EXIT

# --- Stage 1: the normal build ----------------------------------------------------------------
stage_tmpdir_begin normal
bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/normal"
add_to_summary "normal: $(ctest_counts "$logs/normal")"
stage_tmpdir_end normal

# --- Stage 2: sanitizers, in a private folder ---------------------------------------------------
stage_tmpdir_begin sanitizers
private=$build-asan
mkdir -p "$private"
chmod 0700 "$private"
asan_build=$private/build
if [ "$(id -u)" -eq 0 ] && setpriv --reuid=65534 --regid=65534 --clear-groups -- test -x "$private" 2>/dev/null; then
  echo "test: the unprivileged user can enter $private; the stage would not show what it should" >&2
  exit 1
fi
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$asan_build" -G Ninja -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build "$asan_build"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$asan_build" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/sanitizers"
add_to_summary "sanitizers (in a 0700 folder): $(ctest_counts "$logs/sanitizers")"
stage_tmpdir_end sanitizers

# --- Stage 3: fuzz ------------------------------------------------------------------------------
stage_tmpdir_begin fuzz
bash "$root/fuzz/configure.sh" "$build-fuzz"
ctest --test-dir "$build-fuzz" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/fuzz"
fuzz_counts=$(ctest_counts "$logs/fuzz")
add_to_summary "fuzz: ${fuzz_counts%% passed*} targets clean"
stage_tmpdir_end fuzz

# --- Stage 4: install ---------------------------------------------------------------------------
# Its last line, "install: N passed[, M skipped]", is the stage's result in the summary.
stage_tmpdir_begin install
bash "$root/tests/install/run.sh" "$build" | tee "$logs/install"
add_to_summary "$(tail -n1 "$logs/install")"
stage_tmpdir_end install

# --- Stage 5: Windows ---------------------------------------------------------------------------
# Its last line, "windows: N passed[, M skipped]; ...", is the stage's result in the summary.
stage_tmpdir_begin windows
bash "$root/scripts/windows/test-windows.sh" "$build" | tee "$logs/windows"
add_to_summary "$(tail -n1 "$logs/windows")"
stage_tmpdir_end windows

summary_line=$(printf '%s; ' "${summary[@]}")
echo "${summary_line%; }"
