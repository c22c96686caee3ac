#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Output that quillmark-cli.exe could not deliver, under Wine as a Linux shell hands it over:
# standard output on /dev/full (the disk is full) fails the command, with one "write error" line
# on standard error and status 1; standard output a pipe whose reader has gone (`| head` after
# its lines) stays quiet, with status 0. The pipe is a FIFO opened twice and its reading end
# closed before the program starts, so that every write finds no reader.
#   tests/windows-cli/cli-lost-output.sh WINDOWS-CLI-EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_cli=$(realpath "$1")
build=$(dirname "$windows_cli")
work=$(mktemp -d "$build/cli-lost-output-XXXXXX")
trap 'rm -rf "$work"' EXIT
printf 'TAG%0125d' 0 >"$work/song.mp3"
[ "$(id -u)" -ne 0 ] || [ -z "${QUILLMARK_WINE_USER:-}" ] || chown -R "$QUILLMARK_WINE_USER": "$work"
run() { QUILLMARK_WINDOWS_BUILD_DIR=$build timeout 120 "$here/../../scripts/windows/wine-run.sh" "$windows_cli" "$@"; }

failed=0
check() {  # check WHAT STATUS EXPECTED-STATUS ERR-FILE ERR-PATTERN
  local lines=1
  [ -n "$5" ] || lines=0
  if [ "$2" != "$3" ] || [ "$(wc -l <"$4")" -ne "$lines" ] || { [ -n "$5" ] && ! grep -qxE -- "$5" "$4"; }; then
    printf 'cli-lost-output: %s: FAILED: status %s, not %s; standard error: %s\n' "$1" "$2" "$3" "$(cat "$4")" >&2
    failed=1
  else
    echo "cli-lost-output: $1: status $2 as it should"
  fi
}
mkfifo "$work/pipe"
for command in "--help" "show --json $work/song.mp3" "translit Ночь.mp3"; do
  # shellcheck disable=SC2086 # the words of the command
  status=0; run $command >/dev/full 2>"$work/err" </dev/null || status=$?
  check "$command > /dev/full" "$status" 1 "$work/err" 'quillmark-cli: write error: .+'
  exec 3<>"$work/pipe" 4>"$work/pipe"
  exec 3<&-
  # shellcheck disable=SC2086
  status=0; run $command >&4 2>"$work/err" </dev/null || status=$?
  exec 4>&-
  : >>"$work/err"
  check "$command into a pipe without a reader" "$status" 0 "$work/err" ''
done
exit $failed
