#!/usr/bin/env bash
# Builds Quillmark and runs every test, in five stages:
#   1. the normal build in build/ (or $QUILLMARK_BUILD_DIR), every CTest suite;
#   2. the same suites built with AddressSanitizer and UndefinedBehaviorSanitizer, in <that>-asan,
#      where any report ends the test that made it;
#   3. each libFuzzer target of fuzz/ for a few seconds on its corpus, built with clang in <that>-fuzz;
#   4. the install stage (tests/install/run.sh): the normal build installed into temporary prefixes
#      and validated, and the packages of scripts/package.sh (release build in <that>-package);
#      the .deb is installed and removed again only in CI or with QUILLMARK_TEST_DEB=1;
#   5. the Windows build (32-bit, mingw-w64) in build-windows/, its suites under Wine, and
#      quillmark-cli.exe against the Linux quillmark-cli (scripts/test-windows.sh). Only this stage
#      installs the Windows packages.
# It ends with one line for all stages: "normal: N passed; sanitizers: N passed; fuzz: 5 targets clean; ...".
# A stage adds its part with add_to_summary. scripts/fuzz-long.sh runs the fuzz targets for longer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
jobs=${QUILLMARK_JOBS:-$(nproc)}

summary=()
add_to_summary() { summary+=("$1"); }
# How many tests of the ctest run whose output is in the file passed, and how many it skipped (a
# test that may not mount a tmpfs or change users says so and skips), as "N passed[, M skipped]".
passed_in() {
  local passed skipped
  passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$1" || true)
  skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Skipped +[0-9.]+ sec$' "$1" || true)
  if [ "$skipped" -gt 0 ]; then echo "$passed passed, $skipped skipped"; else echo "$passed passed"; fi
}
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

bash "$root/scripts/build.sh"
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/normal"
add_to_summary "normal: $(passed_in "$logs/normal")"

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S "$root" -B "$build-asan" -G Ninja -DCMAKE_CXX_FLAGS="$sanitizers" -DCMAKE_EXE_LINKER_FLAGS="$sanitizers"
cmake --build "$build-asan"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir "$build-asan" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/sanitizers"
add_to_summary "sanitizers: $(passed_in "$logs/sanitizers")"

bash "$root/fuzz/configure.sh" "$build-fuzz"
ctest --test-dir "$build-fuzz" --output-on-failure --no-tests=error -j "$jobs" | tee "$logs/fuzz"
fuzz_clean=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$logs/fuzz" || true)
add_to_summary "fuzz: $fuzz_clean targets clean"

# --- Stage 4: install ---------------------------------------------------------------------------
# Its last line, "install: N passed[, M skipped]", is the stage's result in the summary.
bash "$root/tests/install/run.sh" "$build" | tee "$logs/install"
add_to_summary "$(tail -n1 "$logs/install")"
# --- end of stage 4 -----------------------------------------------------------------------------

# --- Stage 5: Windows ---------------------------------------------------------------------------
# Its last line, "windows: N passed[, M skipped]", is the stage's result in the summary.
bash "$root/scripts/test-windows.sh" "$build" | tee "$logs/windows"
add_to_summary "$(tail -n1 "$logs/windows")"
# --- end of stage 5 -----------------------------------------------------------------------------

summary_line=$(printf '%s; ' "${summary[@]}")
echo "${summary_line%; }"
