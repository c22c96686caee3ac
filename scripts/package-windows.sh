#!/usr/bin/env bash
# Builds the Windows programs (scripts/build-windows.sh) and packs them for users:
# dist/quillmark-<version>-win32.zip with quillmark.exe, quillmark-cli.exe and README.txt.
# Both programs are statically linked 32-bit programs: nothing else is needed on Windows 7 to 11.
# The version is the one in src/win32/Version.h.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$root/build-windows}
dist=$root/dist

bash "$root/scripts/build-windows.sh"
version=$(sed -n 's/^#define QUILLMARK_VERSION_TEXT "\(.*\)"$/\1/p' "$root/src/win32/Version.h")
[ -n "$version" ] || { echo "package-windows: no version in src/win32/Version.h" >&2; exit 1; }

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# Without the build's debugging symbols, which users do not need (a tenth of the size).
i686-w64-mingw32-strip -o "$stage/quillmark.exe" "$build/quillmark.exe"
i686-w64-mingw32-strip -o "$stage/quillmark-cli.exe" "$build/quillmark-cli.exe"
# Windows line ends, so that Notepad on Windows 7 shows the lines.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' "$root/src/win32/README.txt.in" > "$stage/README.txt"

mkdir -p "$dist"
zip_file=$dist/quillmark-$version-win32.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$zip_file" quillmark.exe quillmark-cli.exe README.txt)
echo "package-windows: $zip_file"
unzip -l "$zip_file"
