#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillmark-cli.exe under Wine, run as the stage's unprivileged user on files of root's beside the
# user's own: what a dry run foresees, the run does. A strip of another user's read-only file fails
# with "the file is read-only" (the user may not clear the attribute), and of the user's own it
# clears the attribute and cuts the tag; a tag with --preserve-time writes another user's writable
# file but cannot set its times back ("Access denied."), and keeps the times of the user's own.
# Both runs end with the same status, and each failure's reason is the same text in both.
#   tests/windows-cli/cli-dry-run-other-user.sh WINDOWS-CLI-EXE
# Needs root and QUILLMARK_WINE_USER (scripts/windows/test-windows.sh sets it), which make the files of
# two users; says so and ends with 0 otherwise.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
windows_cli=$(realpath "$1")
if [ "$(id -u)" -ne 0 ] || [ -z "${QUILLMARK_WINE_USER:-}" ]; then
  echo "cli-dry-run-other-user: skipped: files of another user need root and QUILLMARK_WINE_USER"
  exit 0
fi
user=$QUILLMARK_WINE_USER
work=$(mktemp -d -t quillmark-cli-other-user-XXXXXX)
trap 'rm -rf "$work"' EXIT
# The user may enter and write the folder: only the files' owners differ.
chmod 0777 "$work"
audio() { head -c 1000 /dev/zero | tr '\0' 'a'; }
tagged() { audio; printf 'TAG'; head -c 125 /dev/zero | tr '\0' 't'; }

failed=0  # how many checks failed
fail() { failed=$((failed + 1)); printf 'cli-dry-run-other-user: %s: FAILED: %s\n' "$1" "$2" >&2; }

# Runs the command as a dry run and as the run, in the folder, as the user; $dry_status, $run_status,
# $work/dry.out and $work/run.err hold what they did.
dry_and_run() {
  dry_status=0 run_status=0
  (cd "$work" && timeout 120 "$here/../../scripts/windows/wine-run.sh" "$windows_cli" "$1" --dry-run "${@:2}" \
     >"$work/dry.out" 2>"$work/dry.err" </dev/null) || dry_status=$?
  (cd "$work" && timeout 120 "$here/../../scripts/windows/wine-run.sh" "$windows_cli" "$@" \
     >"$work/run.out" 2>"$work/run.err" </dev/null) || run_status=$?
}

# The dry run says the file would fail with the reason (after what it would do first, if anything:
# "... then would fail: times not kept: REASON"), and the run failed at it with that reason.
same_failure() {
  local what=$1 command=$2 file=$3 reason=$4 told failed_with
  told=$(grep -F -- "$file: " "$work/dry.out" | head -1 || true)
  [[ "$told" == "$file: "*"would fail: "*"$reason" && "$told" == *": $reason" ]] ||
    fail "$what" "the dry run does not foresee '$reason' for $file: $(cat "$work/dry.out")"
  failed_with=$(grep -F -- "quillmark-cli: $command: $file: " "$work/run.err" | head -1 || true)
  [[ "$failed_with" == "quillmark-cli: $command: $file: "*"$reason" && "$failed_with" == *": $reason" ]] ||
    fail "$what" "the run did not fail at $file with '$reason': $(cat "$work/run.err")"
}

same_status() {
  [ "$dry_status" = "$2" ] || fail "$1" "the dry run ended with $dry_status, not $2: $(cat "$work/dry.out" "$work/dry.err")"
  [ "$run_status" = "$2" ] || fail "$1" "the run ended with $run_status, not $2: $(cat "$work/run.out" "$work/run.err")"
}

# strip: root's read-only file and the user's own.
what="strip of another user's read-only file"
tagged >"$work/roots.mp3"
chmod 0444 "$work/roots.mp3"
tagged >"$work/own.mp3"
chown "$user": "$work/own.mp3"
chmod 0444 "$work/own.mp3"
cp "$work/roots.mp3" "$work/roots.before"
dry_and_run strip roots.mp3 own.mp3
same_status "$what" 1
same_failure "$what" strip roots.mp3 "the file is read-only"
grep -qxF "own.mp3: would clear its read-only attribute, then remove its tag" "$work/dry.out" ||
  fail "$what" "the dry run does not promise the user's own read-only file: $(cat "$work/dry.out")"
grep -qF "own.mp3" "$work/run.err" && fail "$what" "the run failed at the user's own file: $(cat "$work/run.err")"
[ "$(stat -c %s "$work/own.mp3")" = 1000 ] || fail "$what" "the user's own read-only file keeps its tag"
cmp -s "$work/roots.mp3" "$work/roots.before" || fail "$what" "root's file changed"
[ "$failed" = 0 ] && echo "cli-dry-run-other-user: $what: foreseen, and the own file's attribute cleared"

# tag --preserve-time: root's writable file and the user's own.
what="tag --preserve-time of another user's writable file"
rm -f "$work"/*.mp3 "$work/roots.before"
audio >"$work/roots.mp3"
chmod 0666 "$work/roots.mp3"
audio >"$work/own.mp3"
chown "$user": "$work/own.mp3"
touch -d '2001-02-03 04:05:06' "$work/roots.mp3" "$work/own.mp3"
before=$failed
dry_and_run tag --preserve-time roots.mp3 own.mp3
same_status "$what" 1
same_failure "$what" tag roots.mp3 "Access denied."
grep -q "^own.mp3: would append a tag" "$work/dry.out" && ! grep -q "^own.mp3: .*would fail" "$work/dry.out" ||
  fail "$what" "the dry run does not promise the user's own file: $(cat "$work/dry.out")"
grep -qF "own.mp3" "$work/run.err" && fail "$what" "the run failed at the user's own file: $(cat "$work/run.err")"
[ "$(stat -c %s "$work/own.mp3")" = 1128 ] || fail "$what" "the user's own file was not tagged"
[ "$(stat -c %s "$work/roots.mp3")" = 1128 ] || fail "$what" "root's writable file was not tagged"
[ "$(date -u -r "$work/own.mp3" +%Y)" = 2001 ] || fail "$what" "the user's own file lost its modification time"
[ "$failed" = "$before" ] && echo "cli-dry-run-other-user: $what: foreseen, and the own file's times kept"
[ "$failed" = 0 ]
