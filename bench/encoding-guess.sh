#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The encoding guess's accuracy on fields cut from the iso-codes catalogues, side by side with
# uchardet and enca (bench/encoding-guess.py says how the fields are made).
#   bash bench/encoding-guess.sh [--driver PATH] [encoding-guess.py options: --per N --margins M,M... --margin M --wrong N]
# The driver is built with the tests (build/tests/quillmark_guess_driver); uchardet, enca and
# iso-codes are installed from Debian when missing.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
driver=$root/build/tests/quillmark_guess_driver
if [ "${1:-}" = --driver ]; then
  driver=$2
  shift 2
fi
[ -x "$driver" ] || { echo "encoding-guess.sh: no driver at $driver (cmake --build build --target quillmark_guess_driver)" >&2; exit 2; }
missing=()
command -v uchardet >/dev/null || missing+=(uchardet)
command -v enca >/dev/null || missing+=(enca)
[ -e /usr/share/locale/be/LC_MESSAGES/iso_3166-1.mo ] || missing+=(iso-codes)
if [ ${#missing[@]} -gt 0 ]; then
  apt-get install -y "${missing[@]}" >/dev/null
fi
exec /usr/bin/python3 "$here/encoding-guess.py" --driver "$driver" "$@"
