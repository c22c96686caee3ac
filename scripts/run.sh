#!/usr/bin/env bash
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
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
cleanup() { kill "$app" "$xvfb" 2>/dev/null || true; }
app=
trap cleanup EXIT
for _ in $(seq 50); do
  DISPLAY=$display xdpyinfo >/dev/null 2>&1 && break
  [ -e "/tmp/.X11-unix/X${display#:}" ] && break
  sleep 0.1
done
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
