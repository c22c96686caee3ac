#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows stage of the test command: builds the core, quillmark-cli.exe and the test programs
# for 32-bit Windows (scripts/windows/build-windows.sh, which installs the Windows packages) and runs the
# same GoogleTest suites under Wine, then the end-to-end comparison of quillmark-cli.exe with the
# Linux quillmark-cli (tests/windows-cli/cli-same-bytes.sh; needs the Linux build in $1), output
# that cannot be delivered (tests/windows-cli/cli-lost-output.sh), a Unix link inside a walked
# tree, which Wine shows as a plain file (tests/windows-cli/cli-walk-links.sh), and dry runs against
# runs on another user's files (tests/windows-cli/cli-dry-run-other-user.sh; as root, which makes them).
#   scripts/windows/test-windows.sh [LINUX-BUILD-DIR]
# As root the suites run as the user "nobody", since root opens read-only files under Wine. What
# that user needs lives outside the checkout, which may be a folder nobody else can enter: one
# Wine prefix, made for this run and warmed once before the first test, copies of the programs
# it runs, and the small disks that the full-disk tests need (mounted here, as root). All of it is
# removed at the end, the Wine server stopped first.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/stage.sh"
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
linux_build=${1:-${QUILLMARK_BUILD_DIR:-$root/build}}
[ -d "$linux_build" ] && linux_build=$(cd "$linux_build" && pwd)
jobs=${QUILLMARK_JOBS:-$(nproc)}
started=$(date +%s)

bash "$root/scripts/windows/build-windows.sh" -DCMAKE_CROSSCOMPILING_EMULATOR="$root/scripts/windows/wine-run.sh"
build=$(cd "$build" && pwd)
export QUILLMARK_WINDOWS_BUILD_DIR=$build
version=$(project_version "$build")
run() { "$root/scripts/windows/wine-run.sh" "$@"; }

# Earlier forms of this stage kept two prefixes and the small disks in the build folder.
for stale in "$build/wineprefix" "$build/wine-window" "$build/small-disks"; do
  if [ -e "$stale" ] && ! grep -qF " $stale" /proc/self/mounts; then rm -rf "$stale"; fi
done
work=$(mktemp -d /tmp/quillmark-windows-XXXXXX)
chmod 0755 "$work"
export WINEPREFIX=$work/wineprefix
mkdir -p "$WINEPREFIX/home"
# The programs the suites hand to Wine, copied where the unprivileged user can read them;
# scripts/windows/wine-run.sh runs the copy of a program of this build (test_cli.exe starts its
# quillmark-cli.exe from beside itself there).
programs=$work/programs
mkdir -p "$programs"
find "$build" -name '*.exe' -not -path "$build/googletest/*" -not -path '*/CMakeFiles/*' -exec cp {} "$programs/" \;
export QUILLMARK_WINE_PROGRAMS=$programs
# The suites' real MP3 files, from the sources, copied likewise.
cp -r "$root/tests/codecs/fixtures" "$work/codec-fixtures"
export QUILLMARK_CODEC_FIXTURES="Z:${work//\//\\}\\codec-fixtures"
cp -r "$root/tests/tagstore/fixtures" "$work/end-fixtures"
export QUILLMARK_END_FIXTURES="Z:${work//\//\\}\\end-fixtures"
# The reference, whose exit statuses and command helps the help must repeat.
cp "$root/docs/cli.md" "$work/cli.md"
export QUILLMARK_CLI_REFERENCE="Z:${work//\//\\}\\cli.md"
disks=$work/small-disks
log=$work/ctest.log
mounted=()
# Wine keeps its server's folder (wine-XXXXXX) in the temporary folder after the server ends: the
# ones this run made go at the end.
wine_folders() { compgen -G "${TMPDIR:-/tmp}/wine-*" | LC_ALL=C sort || true; }
wine_folders_before=$(wine_folders)
cleanup() {
  run wineserver -k 2>/dev/null || true
  run wineserver -w 2>/dev/null || true
  local folder
  for folder in $(LC_ALL=C comm -13 <(echo "$wine_folders_before") <(wine_folders)); do rm -rf "$folder"; done
  for disk in "${mounted[@]}"; do umount "$disk" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
  export QUILLMARK_WINE_USER=nobody
  mkdir -p "$disks"
  # Sizes the full-disk tests ask for: 64 KiB, 256 KiB, 3 MiB and 8 MiB.
  for bytes in 65536 262144 3145728 8388608; do
    mkdir -p "$disks/$bytes"
    mountpoint -q "$disks/$bytes" || mount -t tmpfs -o size=$bytes,mode=0755 tmpfs "$disks/$bytes" || continue
    mounted+=("$disks/$bytes")
    chown nobody: "$disks/$bytes"
  done
  chown -R nobody: "$WINEPREFIX"
  # The programs are portable copies that keep their journal of runs beside them: the user whose
  # runs write it owns the folder.
  chown nobody: "$programs"
  export QUILLMARK_SMALL_DISKS="Z:${disks//\//\\}"
fi

# The prefix is made by the first Wine program and its services start with it; warmed once, later
# starts take a tenth of a second instead of seconds. wineserver -p keeps it up between tests.
run wineserver -p </dev/null >/dev/null 2>&1
run cmd /c exit </dev/null >/dev/null 2>&1
# The Windows window's tests drag a file from the Linux build's drag source when it is there.
[ -x "$linux_build/tests/quillmark_drag_source" ] && export QUILLMARK_DRAG_SOURCE=$linux_build/tests/quillmark_drag_source
ctest --test-dir "$build" --output-on-failure --no-tests=error -j "$jobs" | tee "$log"
bash "$root/tests/windows-cli/cli-same-bytes.sh" "$linux_build/quillmark-cli" "$programs/quillmark-cli.exe"
bash "$root/tests/windows-cli/cli-lost-output.sh" "$programs/quillmark-cli.exe"
bash "$root/tests/windows-cli/cli-walk-links.sh" "$programs/quillmark-cli.exe"
bash "$root/tests/windows-cli/cli-dry-run-other-user.sh" "$programs/quillmark-cli.exe"
# The zip for Windows users, and what it holds.
bash "$root/scripts/windows/package-windows.sh" >/dev/null
bash "$root/tests/win32/package-test.sh" "$root/dist/quillmark-$version-win32.zip" "$version" i686-w64-mingw32-objdump
echo "test-windows: the Windows stage took $(( $(date +%s) - started )) s"
# The last line is this stage's part of the test command's summary: the suites under Wine, and the
# four end-to-end checks of quillmark-cli.exe, and the zip's check.
echo "windows: $(ctest_counts "$log"); 4 end-to-end checks and the zip's check passed"
