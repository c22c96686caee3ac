#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Windows programs (scripts/windows/build-windows.sh) and packs them for users:
# dist/quillmark-<version>-win32.zip with quillmark.exe, quillmark-cli.exe, README.txt and
# LICENSE.txt. Both programs are statically linked 32-bit programs: nothing else is needed on
# Windows 7 to 11. The version is the project's, as CMake wrote it into the build folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
source "$root/scripts/lib/stage.sh"
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
dist=$root/dist

bash "$root/scripts/windows/build-windows.sh"
version=$(project_version "$build")

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Without the build's debugging symbols, which users do not need (a tenth of the size).
i686-w64-mingw32-strip -o "$stage/quillmark.exe" "$build/quillmark.exe"
i686-w64-mingw32-strip -o "$stage/quillmark-cli.exe" "$build/quillmark-cli.exe"
# Windows line ends, so that Notepad on Windows 7 shows the lines.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/src/win32/README.txt.in" > "$stage/README.txt"
sed -e 's/$/\r/' "$root/LICENSE" > "$stage/LICENSE.txt"

mkdir -p "$dist"
zip_file=$dist/quillmark-$version-win32.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$zip_file" quillmark.exe quillmark-cli.exe README.txt LICENSE.txt)
echo "package-windows: $zip_file"
unzip -l "$zip_file"
