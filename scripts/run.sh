#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds Quillmark and opens its window. Without a display (neither DISPLAY nor WAYLAND_DISPLAY)
# it starts the window on a virtual X display, saves a screenshot, says where, and ends.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QUILLMARK_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh"
program="$build/quillmark"

if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$program"
fi

shot=${QUILLMARK_SCREENSHOT:-$build/quillmark-screenshot.png}
# Xvfb picks a display number that is free and writes it to the file, so that runs of several
# people on one machine never meet on one display.
numberfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$numberfile" >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$app" "$xvfb" 2>/dev/null || true; rm -f "$numberfile"; }
app=
trap cleanup EXIT
for _ in $(seq 100); do
  [ -s "$numberfile" ] && break
  sleep 0.1
done
display=":$(head -n1 "$numberfile")"
DISPLAY=$display QT_QPA_PLATFORM=xcb "$program" &
app=$!
sleep 3
if ! kill -0 "$app" 2>/dev/null; then
  echo "run: the window did not start" >&2
  exit 1
fi
DISPLAY=$display import -window root "$shot"
echo "No display here, so Quillmark ran on a virtual X display ($display)."
echo "Screenshot of its window: $shot"
