#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the encoding guess's letter-pair table again with its script and compares it with the
# committed one, byte for byte.
#   letter-pairs-test.sh SOURCE-FOLDER
set -euo pipefail
root=$1
scratch=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-letter-pairs.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
/usr/bin/python3 "$root/src/text/tables/make-letter-pairs.py" "$scratch/LetterPairTable.cpp" >/dev/null
if ! cmp -s "$scratch/LetterPairTable.cpp" "$root/src/text/tables/LetterPairTable.cpp"; then
  echo "src/text/tables/LetterPairTable.cpp is not what make-letter-pairs.py makes from the installed sources:" >&2
  diff "$root/src/text/tables/LetterPairTable.cpp" "$scratch/LetterPairTable.cpp" | cut -c1-200 | head -20 >&2
  exit 1
fi
