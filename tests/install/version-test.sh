#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The version is set once, in project() of the top CMakeLists.txt, and everything that shows it
# takes it from there: a copy of the sources with only that line changed is configured and its
# command-line tool built, and every place shows the new version (the programs' Version.h, which
# the Windows resources and manifest read; the window's caption; quillmark-cli --version; the
# packages' version; the file the scripts read). No other source file holds the version, but for
# the metainfo's dated release history (whose newest entry the install stage checks).
#   version-test.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build_dir=$(cd "$2" && pwd)
version=$(cat "$build_dir/quillmark-version.txt")
work=$(mktemp -d -t quillmark-version-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL $*" >&2; failures=$((failures + 1)); }

# No copy of the version anywhere else (the README, scripts and tests refer to the build's).
copies=$(cd "$source_dir" && grep -rlF -- "$version" CMakeLists.txt cmake src packaging scripts tests README.md |
  grep -vx -e CMakeLists.txt -e packaging/example.velmora.Quillmark.metainfo.xml || true)
[ -z "$copies" ] || fail "the version $version is written in: $copies"
grep -c "project(Quillmark VERSION $version " "$source_dir/CMakeLists.txt" >/dev/null ||
  fail "the top CMakeLists.txt does not set $version in project()"

new=9.8.7.6
mkdir -p "$work/source"
cp -r "$source_dir/CMakeLists.txt" "$source_dir/LICENSE" "$source_dir/cmake" "$source_dir/src" "$source_dir/packaging" "$work/source/"
sed -i "s/^project(Quillmark VERSION $version /project(Quillmark VERSION $new /" "$work/source/CMakeLists.txt"
cmake -S "$work/source" -B "$work/build" -G Ninja -DQUILLMARK_BUILD_TESTS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log"; exit 1; }
cmake --build "$work/build" --target quillmark-cli >"$work/build.log" 2>&1 || { tail -n 30 "$work/build.log"; exit 1; }

header=$work/build/generated/Version.h
for line in "QUILLMARK_VERSION_MAJOR 9" "QUILLMARK_VERSION_MINOR 8" "QUILLMARK_VERSION_PATCH 7" \
            "QUILLMARK_VERSION_BUILD 6" "QUILLMARK_VERSION_TEXT \"$new\""; do
  grep -qx "#define $line" "$header" || fail "Version.h lacks #define $line"
done
[ "$(cat "$work/build/quillmark-version.txt")" = "$new" ] || fail "the scripts' version file says $(cat "$work/build/quillmark-version.txt")"
grep -qx "set(CPACK_PACKAGE_VERSION \"$new\")" "$work/build/CPackConfig.cmake" || fail "the packages' version is not $new"
[ "$("$work/build/quillmark-cli" --version | head -n1)" = "quillmark-cli $new" ] ||
  fail "quillmark-cli --version says $("$work/build/quillmark-cli" --version | head -n1)"
printf '#include "window/Controls.h"\n#include <cstdio>\nint main() { std::puts(quillmark::kWindowCaption); }\n' >"$work/caption.cpp"
c++ -std=c++20 -I "$work/source/src" -I "$work/build/generated" "$work/caption.cpp" -o "$work/caption"
[ "$("$work/caption")" = "ID3 Quillmark v$new by Velmora Software" ] || fail "the window's caption is $("$work/caption")"

if [ $failures -gt 0 ]; then
  echo "version test: $failures failed" >&2
  exit 1
fi
echo "version test: $new set in CMakeLists.txt alone shows in Version.h, the caption, --version, the packages and the scripts"
