#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the damaged tags of tests/tagstore/fixtures/damaged again with their script and compares
# them with the committed ones, byte for byte: every file is the script's, and none is missing
# or left over. Without python3 the test is skipped (77).
#   damaged-tags-test.sh SOURCE-FOLDER
set -euo pipefail
root=$1
python=$(command -v python3 || true)
[ -n "$python" ] || { echo "no python3: skipped"; exit 77; }
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-damaged-tags.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
"$python" "$root/tests/tagstore/fixtures/make-damaged-tags.py" "$scratch"
if ! diff -r "$root/tests/tagstore/fixtures/damaged" "$scratch" >&2; then
  echo "tests/tagstore/fixtures/damaged is not what make-damaged-tags.py makes" >&2
  exit 1
fi
