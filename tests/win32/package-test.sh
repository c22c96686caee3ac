#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The Windows zip holds what a user needs and nothing else, and what it holds works:
#   package-test.sh ZIP VERSION OBJDUMP
# quillmark.exe and quillmark-cli.exe, stripped, README.txt and LICENSE.txt (the project's
# LICENSE), both text with Windows line ends; the programs need no DLL beside them (every import is
# Windows 7's own, tests/win32/imports-test.sh), and the zipped quillmark-cli.exe runs under Wine
# and tells the zip's version and licence.
set -euo pipefail
zip_file=$1 version=$2 objdump=$3
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
work=$(mktemp -d)
chmod 0755 "$work"  # the zipped programs run as the test stage's unprivileged user
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $1" >&2; failures=$((failures + 1)); }

[ "$(basename "$zip_file")" = "quillmark-$version-win32.zip" ] || fail "the zip is named $(basename "$zip_file")"
entries=$(unzip -Z1 "$zip_file" | LC_ALL=C sort | tr '\n' ' ')
[ "$entries" = "LICENSE.txt README.txt quillmark-cli.exe quillmark.exe " ] || fail "the zip holds: $entries"
unzip -q "$zip_file" -d "$work"
for text in README.txt LICENSE.txt; do
  grep -q $'\r$' "$work/$text" && ! grep -qv $'\r$' "$work/$text" || fail "$text lines do not all end in CR LF"
  # Archive tools and mail filters go by what file(1) says, not by the name.
  file -b "$work/$text" | grep -q 'text' || fail "$text is not text to file(1): $(file -b "$work/$text")"
done
head -n1 "$work/README.txt" | grep -q "^Quillmark (ID3 Quillmark) $version for Windows"$'\r$' ||
  fail "README.txt begins with: $(head -n1 "$work/README.txt")"
tr -d '\r' <"$work/LICENSE.txt" | cmp -s - "$root/LICENSE" || fail "LICENSE.txt is not the project's LICENSE"
grep -q '^MIT License' "$work/LICENSE.txt" && grep -q 'Copyright (c) 2026 Velmora Software' "$work/LICENSE.txt" ||
  fail "LICENSE.txt is not the MIT licence of Velmora Software"
for program in quillmark.exe quillmark-cli.exe; do
  file -b "$work/$program" | grep -q 'stripped' || fail "$program is not stripped: $(file -b "$work/$program")"
done
bash "$here/imports-test.sh" "$objdump" "$here/windows7-imports.txt" "$work/quillmark.exe" "$work/quillmark-cli.exe" \
  >/dev/null || fail "a zipped program imports something that Windows 7 does not have"
reported=$("$root/scripts/windows/wine-run.sh" "$work/quillmark-cli.exe" --version 2>/dev/null </dev/null | tr -d '\r' || true)
[ "$(head -n1 <<<"$reported")" = "quillmark-cli $version" ] || fail "the zipped quillmark-cli.exe says [$reported]"
grep -qx 'License MIT: <https://opensource.org/licenses/MIT>.' <<<"$reported" || fail "the zipped quillmark-cli.exe tells no licence"

if [ $failures -gt 0 ]; then
  echo "package test: $failures failed" >&2
  exit 1
fi
echo "package test: $(basename "$zip_file") holds $entries- all as expected"
