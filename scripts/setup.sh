#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs every Debian package that building, running and testing Quillmark needs.
#   scripts/setup.sh             the Linux build, its window and its tests
#   scripts/setup.sh --windows   also the 32-bit Windows cross build and Wine to test it
# Run as root; does nothing when all of them are already there.
set -euo pipefail

windows=0
[ "${1:-}" = --windows ] && windows=1

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev
  qt6-base-dev qt6-svg-dev libxcb1-dev fonts-dejavu-core
  xvfb xauth xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  python3
  # The independent reader that tests read tags and audio back with: APE items, ID3v2 frames,
  # MPEG frames and LAME headers, the APE tag a strip must leave readable, the tags the CLI's
  # name patterns write.
  python3-mutagen
  acl attr
  # The encoding guess's letter-pair table is checked by making it again from these (tests/text).
  hunspell-ru hunspell-uk hunspell-be hunspell-tools wamerican wngerman wfrench
  # Installing and packaging: icons from the logo, the CLI's man page from its --help, the DEB,
  # and the validators and tools that tests/install/run.sh checks the installed tree with.
  librsvg2-bin help2man gzip dpkg-dev file
  desktop-file-utils appstream man-db bash-completion util-linux qt6-qpa-plugins
)
# The Windows build: mingw-w64 C++ cross compilers with POSIX threads (for i686, and x86_64 that
# the same sources build for), Wine able to run 32-bit programs, and googletest's sources above
# for a gtest built with the cross compiler; zip for the Windows package (scripts/windows/package-windows.sh).
# Never installed for the Linux commands.
windows_packages=(
  g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix
  wine wine32:i386
  zip unzip
)
[ $windows = 1 ] && packages+=("${windows_packages[@]}")

apt_get() {
  # Other users of this machine may hold the dpkg lock for a while.
  DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 "$@"
}

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

if [ $windows = 1 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: the Windows build runs its 32-bit test programs under Wine, which needs the i386"
  echo "setup: architecture: adding it to dpkg (dpkg --add-architecture i386); the Linux build does not need it"
  dpkg --add-architecture i386
fi

echo "setup: installing ${missing[*]}"
apt_get update -q
apt_get install -y -q --no-install-recommends "${missing[@]}"
