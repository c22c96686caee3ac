#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and the tar.gz of Quillmark from the install rules, into dist/
# (or $QUILLMARK_DIST_DIR). The release build lives in build-package/ (or $QUILLMARK_PACKAGE_BUILD_DIR).
#   dist/quillmark_<version>-1_<arch>.deb    install with: apt install ./dist/quillmark_*.deb
#   dist/quillmark-<version>-Linux.tar.gz   an installed layout (bin/, share/) to unpack anywhere
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_PACKAGE_BUILD_DIR:-$root/build-package}
dist=${QUILLMARK_DIST_DIR:-$root/dist}

bash "$root/scripts/setup.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUILLMARK_BUILD_TESTS=OFF
cmake --build "$build"
rm -rf "$build/packages"
(cd "$build" && cpack -G "DEB;TGZ" -B "$build/packages")
mkdir -p "$dist"
for package in "$build"/packages/*.deb "$build"/packages/*.tar.gz; do
  cp "$package" "$dist/"
  echo "package: $dist/$(basename "$package")"
done
