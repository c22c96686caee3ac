#!/usr/bin/env bash
# Runs the real-drag test on a virtual X server of its own (xvfb-run -a picks a free display, so
# several runs on one machine do not meet). Exits 77, which CTest counts as skipped, where there
# is no Xvfb or xdotool.
set -euo pipefail
for tool in xvfb-run xdotool xprop; do
  if ! command -v "$tool" >/dev/null; then
    echo "real-drag: skipped, $tool is not installed (scripts/setup.sh installs it)"
    exit 77
  fi
done
export QT_QPA_PLATFORM=xcb
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
