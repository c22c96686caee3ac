#!/usr/bin/env bash
# Runs a Windows program of the build under Wine (or, as "wine-run.sh wineserver ...", its wineserver): CTest's emulator for the Windows build, and the
# way scripts/test-windows.sh runs quillmark-cli.exe. The Wine prefix is the build's own
# (<build>/wineprefix, 32-bit). When QUILLMARK_WINE_USER names a user and this runs as root, the
# program runs as that user: as root Windows' read-only files could not fail to open.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${QUILLMARK_WINDOWS_BUILD_DIR:-$here/../build-windows}
# Wine passes arguments and file names through the locale: only UTF-8 keeps Cyrillic.
export LANG=C.UTF-8 LC_ALL=C.UTF-8
export WINEPREFIX=${WINEPREFIX:-$(cd "$build" && pwd)/wineprefix} WINEARCH=win32
export WINEDEBUG=${WINEDEBUG:--all}
# No desktop integration, no .NET or Gecko installers asking for a display.
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export DISPLAY=
program=wine
if [ "${1:-}" = wineserver ]; then program=wineserver; shift; fi
if [ -n "${QUILLMARK_WINE_USER:-}" ] && [ "$(id -u)" -eq 0 ]; then
  uid=$(id -u "$QUILLMARK_WINE_USER")
  gid=$(id -g "$QUILLMARK_WINE_USER")
  export HOME=$WINEPREFIX/home USER=$QUILLMARK_WINE_USER
  exec setpriv --reuid="$uid" --regid="$gid" --clear-groups -- "$program" "$@"
fi
exec "$program" "$@"
