#!/usr/bin/env bash
# The Windows stage of the test command: builds the core, quillmark-cli.exe and the test programs
# for 32-bit Windows (scripts/build-windows.sh, which installs the Windows packages) and runs the
# same GoogleTest suites under Wine, then the end-to-end comparison of quillmark-cli.exe with the
# Linux quillmark-cli (tests/windows/cli-same-bytes.sh; needs the Linux build in $1) and output
# that cannot be delivered (tests/windows/cli-lost-output.sh).
#   scripts/test-windows.sh [LINUX-BUILD-DIR]
# As root the suites run as the user "nobody", since root opens read-only files under Wine. The
# build's own Wine prefix is made and warmed once before the first test, its wineserver stopped
# at the end. The small disks that the full-disk tests need are mounted here, as root, first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${1:-${QUILLMARK_BUILD_DIR:-$root/build}}
jobs=${QUILLMARK_JOBS:-$(nproc)}
started=$(date +%s)

bash "$root/scripts/build-windows.sh" -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/wine-run.sh"
export QUILLMARK_WINDOWS_BUILD_DIR=$build
run() { "$root/scripts/wine-run.sh" "$@"; }

disks=$build/small-disks
mounted=()
cleanup() {
  run wineserver -k 2>/dev/null || true
  for disk in "${mounted[@]}"; do umount "$disk" 2>/dev/null || true; done
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  export QUILLMARK_WINE_USER=nobody
  mkdir -p "$build/wineprefix/home" "$disks"
  # Sizes the full-disk tests ask for: 64 KiB, 256 KiB, 3 MiB and 8 MiB.
  for bytes in 65536 262144 3145728 8388608; do
    mkdir -p "$disks/$bytes"
    mountpoint -q "$disks/$bytes" || mount -t tmpfs -o size=$bytes,mode=0755 tmpfs "$disks/$bytes" || continue
    mounted+=("$disks/$bytes")
    chown nobody: "$disks/$bytes"
  done
  chown -R nobody: "$build/wineprefix"
  export QUILLMARK_SMALL_DISKS="Z:${disks//\//\\}"
fi

# The prefix is made by the first Wine program and its services start with it; warmed once, later
# starts take a tenth of a second instead of seconds. wineserver -p keeps it up between tests.
run wineserver -k 2>/dev/null || true  # a server left by an earlier run of this build
run wineserver -p
run cmd /c exit </dev/null >/dev/null 2>&1
# The Windows window's tests drag a file from the Linux build's drag source when it is there.
[ -x "$linux_build/tests/quillmark_drag_source" ] && export QUILLMARK_DRAG_SOURCE=$linux_build/tests/quillmark_drag_source
log=$(mktemp)
trap 'cleanup; rm -f "$log"' EXIT
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" | tee "$log"
bash "$root/tests/windows/cli-same-bytes.sh" "$linux_build/quillmark-cli" "$build/quillmark-cli.exe"
bash "$root/tests/windows/cli-lost-output.sh" "$build/quillmark-cli.exe"
# The zip for Windows users, and what it holds.
bash "$root/scripts/package-windows.sh" >/dev/null
bash "$root/tests/win32/package-test.sh" "$root/dist/quillmark-$(sed -n 's/^#define QUILLMARK_VERSION_TEXT "\(.*\)"$/\1/p' "$root/src/win32/Version.h")-win32.zip" \
  i686-w64-mingw32-objdump
echo "test-windows: the Windows stage took $(( $(date +%s) - started )) s"
# The last line is this stage's part of the test command's summary: the suites under Wine, and the
# two end-to-end checks of quillmark-cli.exe, and the zip's check.
passed=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed +[0-9.]+ sec$' "$log" || true)
skipped=$(grep -cE '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .*\*\*\*Skipped +[0-9.]+ sec$' "$log" || true)
counts="$passed passed"
[ "$skipped" -gt 0 ] && counts+=", $skipped skipped"
echo "windows: $counts; 2 end-to-end checks and the zip's check passed"
