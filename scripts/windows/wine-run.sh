#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Runs a Windows program of the build under Wine (or, as "wine-run.sh wineserver ...", its
# wineserver): CTest's emulator for the Windows build, and the way scripts/windows/test-windows.sh runs
# quillmark-cli.exe.
#
# The Wine prefix (32-bit) is $WINEPREFIX when set, else one of the build's own for whoever runs
# the program, build-windows/wineprefix-<user> (made at the first start, about 600 MB): Wine
# refuses a prefix that another user owns. When QUILLMARK_WINE_USER names a user and this runs as
# root, the program runs as that user (as root, Windows' read-only files could not fail to open):
# the Windows stage sets it, with its own prefix. A program of the build then runs from its copy
# in $QUILLMARK_WINE_PROGRAMS when there is one, as that user may not enter the build folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$here/../../build-windows}
# Wine passes arguments and file names through the locale: only UTF-8 keeps Cyrillic.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
runner=$(id -un)
[ -n "${QUILLMARK_WINE_USER:-}" ] && [ "$(id -u)" -eq 0 ] && runner=$QUILLMARK_WINE_USER
if [ -z "${WINEPREFIX:-}" ]; then
  mkdir -p "$build"
  WINEPREFIX=$(cd "$build" && pwd)/wineprefix-$runner
fi
export WINEPREFIX WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No desktop integration, no .NET or Gecko installers asking for a display.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export DISPLAY=
program=wine
if [ "${1:-}" = wineserver ]; then program=wineserver; shift; fi
if [ "$runner" != "$(id -un)" ]; then
  build=$(cd "$build" && pwd)
  if [ "$program" = wine ] && [ -n "${QUILLMARK_WINE_PROGRAMS:-}" ] && [[ "${1:-}" == "$build"/* ]] &&
     [ -f "$QUILLMARK_WINE_PROGRAMS/$(basename "$1")" ]; then
    set -- "$QUILLMARK_WINE_PROGRAMS/$(basename "$1")" "${@:2}"
  fi
  uid=$(id -u "$runner")
  gid=$(id -g "$runner")
  export HOME=$WINEPREFIX/home USER=$runner
  mkdir -p "$HOME"
  [ -O "$WINEPREFIX" ] && chown "$uid:$gid" "$WINEPREFIX" "$HOME"
  # Wine starts in the current folder, and a path without a drive is on its drive: a folder that
  # the user can reach (by its whole path; the folder itself may be open when one above is not).
  setpriv --reuid="$uid" --regid="$gid" --clear-groups -- test -x "$PWD" 2>/dev/null || cd "$HOME"
  exec setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$program" "$@"
fi
exec "$program" "$@"
