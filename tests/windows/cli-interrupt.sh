#!/usr/bin/env bash
# Ctrl-C during quillmark-cli.exe strip, under Wine: the program must end with status 130, remove
# its ".$$$" copy and leave the file as it was, tag included. Wine turns the SIGINT sent to the
# program into the console's Ctrl-C event, as a Windows console would deliver it.
#   tests/windows/cli-interrupt.sh WINDOWS-CLI-EXE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_cli=$(realpath "$1")
work=$(mktemp -d -t quillmark-cli-interrupt-XXXXXX)
trap 'rm -rf "$work"' EXIT
# Large enough that the copy takes seconds; sparse, so that it takes no room until copied.
truncate -s 400M "$work/big.mp3"
printf 'TAG%0125d' 0 >>"$work/big.mp3"
size=$(stat -c %s "$work/big.mp3")
[ "$(id -u)" -ne 0 ] || [ -z "${QUILLMARK_WINE_USER:-}" ] || chown -R "$QUILLMARK_WINE_USER": "$work"

"$here/../../scripts/wine-run.sh" "$windows_cli" strip "$work/big.mp3" \
  >"$work/out" 2>"$work/err" </dev/null &
launcher=$!
copy_seen=0
for _ in $(seq 400); do
  if compgen -G "$work/big*.\$\$\$" >/dev/null; then copy_seen=1; break; fi
  sleep 0.025
done
if [ $copy_seen = 0 ]; then
  wait $launcher || true
  echo "cli-interrupt: FAILED: the copy never appeared (the removal ended first?)" >&2
  exit 1
fi
program=$(pgrep -f "quillmark-cli.exe strip $work/big.mp3" | head -1 || true)
[ -n "$program" ] || { echo "cli-interrupt: FAILED: no program to interrupt" >&2; exit 1; }
kill -INT "$program"
status=0
wait $launcher || status=$?

problems=()
[ $status = 130 ] || problems+=("ended with status $status, not 130")
left=$(cd "$work" && ls | grep -v -x -e big.mp3 -e out -e err || true)
[ -z "$left" ] || problems+=("left behind: $left")
[ "$(stat -c %s "$work/big.mp3")" = "$size" ] || problems+=("the file changed its size")
[ "$(tail -c 128 "$work/big.mp3" | head -c 3)" = TAG ] || problems+=("the file lost its tag")
if [ ${#problems[@]} -gt 0 ]; then
  printf 'cli-interrupt: FAILED: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "cli-interrupt: Ctrl-C during strip: status 130, the copy removed, the file as it was"
