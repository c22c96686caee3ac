#!/usr/bin/env bash
# The Windows zip holds what a user needs and nothing else, and what it holds works:
#   package-test.sh ZIP OBJDUMP
# quillmark.exe, quillmark-cli.exe and README.txt (with Windows line ends); the programs need no
# DLL beside them (every import is Windows 7's own, tests/win32/imports-test.sh), and the zipped
# quillmark-cli.exe runs under Wine and tells the zip's version.
set -euo pipefail
zip_file=$1 objdump=$2
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
chmod 0755 "$work"  # the zipped programs run as the test stage's unprivileged user
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1" >&2; failures=$((failures + 1)); }

version=$(sed -n 's/^#define QUILLMARK_VERSION_TEXT "\(.*\)"$/\1/p' "$root/src/win32/Version.h")
[ "$(basename "$zip_file")" = "quillmark-$version-win32.zip" ] || fail "the zip is named $(basename "$zip_file")"
entries=$(unzip -Z1 "$zip_file" | sort | tr '\n' ' ')
[ "$entries" = "README.txt quillmark-cli.exe quillmark.exe " ] || fail "the zip holds: $entries"
unzip -q "$zip_file" -d "$work"
grep -q $'\r$' "$work/README.txt" && ! grep -qv $'\r$' "$work/README.txt" || fail "README.txt lines do not all end in CR LF"
grep -q "ID3 Quillmark $version" "$work/README.txt" || fail "README.txt does not name the version"
bash "$here/imports-test.sh" "$objdump" "$here/windows7-imports.txt" "$work/quillmark.exe" "$work/quillmark-cli.exe" \
  >/dev/null || fail "a zipped program imports something that Windows 7 does not have"
reported=$("$root/scripts/wine-run.sh" "$work/quillmark-cli.exe" --version 2>/dev/null </dev/null | tr -d '\r' || true)
[ "$reported" = "quillmark-cli $version" ] || fail "the zipped quillmark-cli.exe says [$reported]"

if [ $failures -gt 0 ]; then
  echo "package test: $failures failed" >&2
  exit 1
fi
echo "package test: $(basename "$zip_file") holds $entries- all as expected"
