#!/usr/bin/env bash
# Builds Quillmark and opens its window.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bash "$root/scripts/build.sh"
echo "Quillmark's core (tag store, transliteration, tagging job) is built and tested by scripts/test.sh;"
echo "the window is not there yet, so there is nothing to open."
