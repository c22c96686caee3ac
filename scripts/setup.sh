#!/usr/bin/env bash
# Installs every Debian package that building, running and testing Quillmark needs.
# Run as root; does nothing when all of them are already there.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  googletest libgtest-dev
  qt6-base-dev qt6-svg-dev libxcb1-dev fonts-dejavu-core
  xvfb xauth xdotool x11-utils imagemagick
  clang libclang-rt-14-dev
  python3
  acl attr
  # Installing and packaging: icons from the logo, the CLI's man page from its --help, the DEB,
  # and the validators and tools that tests/install/run.sh checks the installed tree with.
  librsvg2-bin help2man gzip dpkg-dev file
  desktop-file-utils appstream man-db bash-completion util-linux qt6-qpa-plugins
)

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

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
# Another install may hold the package lock: wait for it rather than fail.
apt-get -o DPkg::Lock::Timeout=900 update -q
apt-get -o DPkg::Lock::Timeout=900 install -y -q --no-install-recommends "${missing[@]}"
