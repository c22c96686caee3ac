#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillmark-cli.exe under Wine against the Linux quillmark-cli, step by step on a real MP3 with a
# Cyrillic name: tag with a Cyrillic --title, show --json, strip, tag again with --from-name and
# --translit. After every step both copies must hold the same bytes under the same name, and both
# programs must have printed the same and ended with the same status.
#   tests/windows-cli/cli-same-bytes.sh LINUX-CLI WINDOWS-CLI-EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
linux_cli=$(realpath "$1")
windows_cli=$(realpath "$2")
work=$(mktemp -d -t quillmark-cli-same-bytes-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir "$work/linux" "$work/windows"
name="01 - Группа крови.mp3"
cp "$here/../codecs/fixtures/lame-cbr.mp3" "$work/linux/$name"
cp "$here/../codecs/fixtures/lame-cbr.mp3" "$work/windows/$name"
[ "$(id -u)" -ne 0 ] || [ -z "${QUILLMARK_WINE_USER:-}" ] || chown -R "$QUILLMARK_WINE_USER": "$work"

failed=0
step() {
  local what=$1; shift
  local linux_status=0 windows_status=0
  (cd "$work/linux" && "$linux_cli" "$@" >"$work/linux.out" 2>"$work/linux.err") || linux_status=$?
  (cd "$work/windows" && "$here/../../scripts/windows/wine-run.sh" "$windows_cli" "$@" \
     >"$work/windows.out" 2>"$work/windows.err" </dev/null) || windows_status=$?
  local problems=()
  [ "$linux_status" = 0 ] || problems+=("the Linux program ended with $linux_status")
  [ "$windows_status" = "$linux_status" ] || problems+=("status $windows_status on Windows, $linux_status on Linux")
  cmp -s "$work/linux.out" "$work/windows.out" || problems+=("printed differently: $(diff "$work/linux.out" "$work/windows.out" | head -5 || true)")
  cmp -s "$work/linux.err" "$work/windows.err" || problems+=("errors differ: $(diff "$work/linux.err" "$work/windows.err" | head -5 || true)")
  local linux_files windows_files
  linux_files=$(cd "$work/linux" && ls)
  windows_files=$(cd "$work/windows" && ls)
  if [ "$linux_files" != "$windows_files" ]; then
    problems+=("files differ: Linux has '$linux_files', Windows '$windows_files'")
  else
    while IFS= read -r file; do
      cmp -s "$work/linux/$file" "$work/windows/$file" || problems+=("'$file' holds different bytes")
    done <<<"$linux_files"
  fi
  if [ ${#problems[@]} -eq 0 ]; then
    echo "cli-same-bytes: $what: same bytes, same output"
  else
    failed=1
    printf 'cli-same-bytes: %s: FAILED: %s\n' "$what" "${problems[@]}" >&2
  fi
}

step "tag with a Cyrillic title" tag --title "Группа крови" --artist "Кино" --year 1989 --genre Rock -- "$name"
step "show --json" show --json -- "$name"
step "strip" strip -- "$name"
step "tag --from-name --translit" tag --v11 --from-name --translit --artist "Кино" -- "$name"
step "show the renamed file" show --json -- "01 - Gruppa krovi.mp3"
exit $failed
