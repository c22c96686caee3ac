#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
# Under AddressSanitizer: the X keyboard library (libxkbcommon-x11) hands strndup a buffer of the
# given length with no zero after it, which strndup allows and strict string checks report. Those
# checks are turned off for this test only; every other check, leaks included, stays.
if [ -n "${ASAN_OPTIONS:-}" ]; then
  export ASAN_OPTIONS="${ASAN_OPTIONS//strict_string_checks=1/strict_string_checks=0}"
  export LSAN_OPTIONS="suppressions=$(dirname "$0")/x11-leaks.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
fi
exec xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" "$@"
