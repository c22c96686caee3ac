#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillmark.exe carries its manifest: common controls version 6, system DPI awareness (without
# which Windows would stretch the window, blurred, at 150 %), and the version of src/win32/Version.h.
#   manifest-test.sh QUILLMARK_EXE VERSION
set -euo pipefail
exe=$1 version=$2
manifest=$(tr -c '[:print:]' '\n' < "$exe" | sed -n '/<assembly /,/<\/assembly>/p')
failures=0
for wanted in 'name="Microsoft.Windows.Common-Controls" version="6.0.0.0"' '>true</dpiAware>' \
              "name=\"Velmora.Quillmark\" version=\"$version\"" 'level="asInvoker"'; do
  grep -qF "$wanted" <<<"$manifest" || { echo "FAIL the manifest lacks $wanted" >&2; failures=$((failures + 1)); }
done
[ $failures -eq 0 ] && echo "the manifest asks for common controls 6 and DPI awareness, version $version"
[ $failures -eq 0 ]
