#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every C, C++, CMake and shell file of the sources names its licence in an SPDX line at the top:
# the first line, or the second after a "#!" line. Build folders (build*) are not sources.
#   spdx-test.sh SOURCE_DIR
set -euo pipefail
cd "$1"
missing=()
while IFS= read -r -d '' file; do
  first=$(head -n1 "$file")
  if [[ $first == '#!'* ]]; then top=$(sed -n 2p "$file"); else top=$first; fi
  case $file in
    *.cpp | *.h | *.c | *.h.in) want='// SPDX-License-Identifier: MIT' ;;
    *) want='# SPDX-License-Identifier: MIT' ;;
  esac
  [ "$top" = "$want" ] || missing+=("$file")
done < <(find . \( -path './build*' -o -path './.git' \) -prune -o -type f \
  \( -name '*.cpp' -o -name '*.h' -o -name '*.c' -o -name '*.h.in' -o -name '*.cmake' \
     -o -name CMakeLists.txt -o -name '*.sh' -o -name '*.bash' -o -path ./.ci/run \) -print0)
if [ "${#missing[@]}" -gt 0 ]; then
  printf 'spdx test: no "SPDX-License-Identifier: MIT" line at the top of %s\n' "${missing[@]}" >&2
  exit 1
fi
echo "spdx test: every C, C++, CMake and shell file names its licence"
