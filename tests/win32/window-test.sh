#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# quillmark.exe under Wine on a virtual X display of its own, looked at from outside by
# quillmark-probe.exe (a Win32 program beside it) and by xdotool, and fed real input: pointer
# moves and clicks through X, and drops as real WM_DROPFILES messages.
#   window-test.sh BUILD_DIR QUILLMARK_EXE PROBE_EXE
# Runs as an unprivileged user (as root, a folder without write access would not refuse the
# settings write). Everything that user touches is copied under the temporary folder first (the
# build may sit in a folder it cannot enter): the programs, this script and the drag source. The
# Wine prefix is $WINEPREFIX when set (the Windows stage's one prefix), else BUILD_DIR/wine-window;
# its wineserver is stopped at the start, so that Wine starts on this display, and at the end
# (and started again, kept up for the suites that follow, when the prefix is the stage's).
# QUILLMARK_DRAG_SOURCE names the Linux build's drag source (tests/quillmark_drag_source) for a
# real drag from a Linux program. QUILLMARK_SCREENSHOTS=DIR saves a screenshot of each page there
# (the README's come from here: QUILLMARK_SCREENSHOTS=$PWD/docs).
set -euo pipefail
user=nobody

if [ "$(id -u)" -eq 0 ]; then
  build=$(cd "$1" && pwd)
  exe=$2
  probe_exe=$3
  prefix=${WINEPREFIX:-$build/wine-window}
  # Root prepares what the unprivileged user may not: its folders, the prefix it owns, and a
  # folder that it cannot write (for the refused settings write).
  work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-window-test.XXXXXX")
  trap 'rm -rf "$work"' EXIT
  group=$(id -gn "$user")
  mkdir -p "$work/user/home" "$work/user/runtime" "$work/locked" "$work/programs" "$prefix"
  cp "$exe" "$work/locked/quillmark.exe"
  chmod 0555 "$work/locked"
  cp "$exe" "$work/programs/quillmark.exe"
  cp "$probe_exe" "$work/programs/quillmark-probe.exe"
  cp "$0" "$work/programs/window-test.sh"
  fixtures=$(cd "$(dirname "$0")/../codecs/fixtures" && pwd)
  cp "$fixtures/lame-cbr.mp3" "$fixtures/lame-vbr.mp3" "$work/programs/"
  drag_source=
  if [ -n "${QUILLMARK_DRAG_SOURCE:-}" ]; then
    drag_source=$work/programs/quillmark_drag_source
    cp "$QUILLMARK_DRAG_SOURCE" "$drag_source"
  fi
  chown -R "$user:$group" "$work/user" "$prefix"
  chmod 0700 "$work/user/runtime"
  chmod 0755 "$work" "$work/programs"
  shots=
  if [ -n "${QUILLMARK_SCREENSHOTS:-}" ]; then
    shots=$work/user/screenshots
    mkdir -p "$shots" "$QUILLMARK_SCREENSHOTS"
    chown "$user:$group" "$shots"
  fi
  status=0
  setpriv --reuid="$user" --regid="$group" --clear-groups --reset-env \
    env QUILLMARK_WINDOW_TEST_WORK="$work" HOME="$work/user/home" PATH="$PATH" TMPDIR="${TMPDIR:-/tmp}" XDG_RUNTIME_DIR="$work/user/runtime" \
    QUILLMARK_WINDOW_TEST_PREFIX="$prefix" QUILLMARK_WINDOW_TEST_SHARED_PREFIX="${WINEPREFIX:+1}" QUILLMARK_VERSION_TEXT="$(cat "$build/quillmark-version.txt")" \
    QUILLMARK_SCREENSHOTS="$shots" QUILLMARK_TRACE="${QUILLMARK_TRACE:-}" QUILLMARK_DRAG_SOURCE="$drag_source" \
    bash -c 'cd "$QUILLMARK_WINDOW_TEST_WORK" && exec bash programs/window-test.sh "$@"' _ \
    "$work/programs/quillmark.exe" "$work/programs/quillmark-probe.exe" || status=$?
  [ -z "$shots" ] || cp "$shots"/*.png "$QUILLMARK_SCREENSHOTS"/ 2>/dev/null || true
  exit $status
fi

exe=$1
probe_exe=$2
prefix=${QUILLMARK_WINDOW_TEST_PREFIX:?run this as root, or give QUILLMARK_WINDOW_TEST_PREFIX}
version_text=${QUILLMARK_VERSION_TEXT:?run this as root, or give QUILLMARK_VERSION_TEXT}
[ -n "${QUILLMARK_TRACE:-}" ] && set -x
top=${QUILLMARK_WINDOW_TEST_WORK:?run this as root, or give QUILLMARK_WINDOW_TEST_WORK}
locked=$top/locked  # holds quillmark.exe; this user cannot write there
work=$top/user      # this user's own
export HOME=${HOME:-$work/home}
export LANG=C.UTF-8 LC_ALL=C.UTF-8 WINEPREFIX=$prefix WINEARCH=win32 WINEDEBUG=-all
# No installer dialogs for .NET and the HTML engine while the prefix is made.
export WINEDLLOVERRIDES="mscoree,mshtml="
mkdir -p "$work/run"
cp "$exe" "$work/run/quillmark.exe"
cp "$probe_exe" "$work/run/quillmark-probe.exe"

# A virtual X display that nobody else uses: Xvfb picks the number itself.
exec 5> "$work/display"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
exec 5>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(head -n1 "$work/display")"

app=
cleanup() {
  [ -n "$app" ] && kill "$app" 2>/dev/null
  wineserver -k 2>/dev/null || true
  # The stage's prefix: its server is kept up again for the suites after this test, as the stage
  # keeps it (a start then takes a tenth of a second instead of seconds).
  if [ -n "${QUILLMARK_WINDOW_TEST_SHARED_PREFIX:-}" ]; then
    wineserver -w 2>/dev/null || true
    # Wine's services start with the first program and keep its output open: started here on
    # /dev/null, not by the next test, whose output CTest would then wait for until the end.
    DISPLAY= wineserver -p </dev/null >/dev/null 2>&1 || true
    DISPLAY= wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
  kill "$xvfb" 2>/dev/null || true
}
trap cleanup EXIT

trap 'echo "window-test: stopped at line $LINENO: $BASH_COMMAND" >&2' ERR
# A server that other programs started on no display would keep Wine's desktop off this one.
wineserver -k 2>/dev/null || true
wineserver -w 2>/dev/null || true
if [ ! -f "$prefix/system.reg" ]; then
  # Making the prefix: wineboot may answer non-zero while its services still start; what counts
  # is the prefix it leaves.
  wineboot -i >/dev/null 2>&1 || true
  wineserver -w 2>/dev/null || true
  [ -f "$prefix/system.reg" ] || { echo "window-test: Wine made no prefix in $prefix" >&2; exit 1; }
fi
wineserver -p
wine cmd /c exit </dev/null >/dev/null 2>&1

passed=0 failed=0
pass() { passed=$((passed + 1)); echo "ok   $1"; }
fail() { failed=$((failed + 1)); echo "FAIL $1" >&2; }
check() {  # check NAME EXPECTED ACTUAL
  if [ "$2" = "$3" ]; then pass "$1"; else fail "$1: expected [$2], got [$3]"; fi
}

probe() { wine "$work/run/quillmark-probe.exe" "$@" 2>/dev/null </dev/null | tr -d '\r'; }
field() { { grep "^$1 " <<<"$2" || true; } | head -n1 | cut -d' ' -f2-; }
windows_path() { winepath -w "$1" 2>/dev/null | tr -d '\r'; }

start_window() {  # start_window FOLDER: quillmark.exe of that folder, with its settings beside it
  (cd "$1" && exec wine "$1/quillmark.exe" </dev/null >/dev/null 2>&1) &
  app=$!
}
wait_window() { probe wait-window 30 >/dev/null; }
stop_window() {
  probe close >/dev/null || true
  wait "$app" 2>/dev/null || true
  app=
}
pointer_to() {  # pointer_to CONTROL: moves the X pointer to the middle of a control, as a user would
  local point
  point=$(probe screen-point "$1")
  xdotool mousemove --sync ${point% *} ${point#* }
  sleep 0.5
}
show_page() {  # show_page INDEX: clicks the page's tab
  local point
  point=$(probe tab-point "$1")
  xdotool mousemove --sync ${point% *} ${point#* } click 1
  sleep 0.5
}
screenshot() {  # screenshot NAME: the window with its frame, into $QUILLMARK_SCREENSHOTS
  [ -n "${QUILLMARK_SCREENSHOTS:-}" ] || return 0
  local frame
  frame=$(field frame "$(probe window)")
  read -r left top width height <<<"$frame"
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$QUILLMARK_SCREENSHOTS/$1.png"
}
set_dpi() {  # set_dpi DPI: the system DPI that programs started from now on see
  wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
}
cp1251() { printf '%s' "$1" | iconv -f UTF-8 -t CP1251; }
padded() {  # padded TEXT WIDTH: the text's Windows-1251 bytes, zero-filled to the width
  local bytes
  bytes=$(cp1251 "$1" | od -An -v -tx1 | tr -d ' \n')
  printf '%s' "$bytes"
  local zeros=$(( ($2 - ${#bytes} / 2) * 2 ))
  [ "$zeros" -le 0 ] || printf '%0*d' "$zeros" 0
}
hex_tail() { tail -c 128 "$1" | od -An -v -tx1 | tr -d ' \n'; }
pixels_of() {  # pixels_of CONTROL FILE: the control as the screen shows it now
  local left top width height
  read -r left top width height <<<"$(probe screen-rect "$1")"
  import -window root -crop "${width}x${height}+${left}+${top}" +repage "$2"
}
# stale_pixels CONTROL POINTED: how many of the control's pixels change when its page is drawn
# anew (the other page shown, then this one), i.e. what the last change left stale; the pointer
# goes back to POINTED, the control it was over.
stale_pixels() {
  local over=$2
  pixels_of "$1" "$work/before-redraw.png"
  show_page 1
  show_page 0
  pointer_to "$over"
  pixels_of "$1" "$work/after-redraw.png"
  compare -metric AE "$work/before-redraw.png" "$work/after-redraw.png" null: 2>&1 || true
  rm -f "$work/before-redraw.png" "$work/after-redraw.png"
}

# Wine draws the frames itself (there is no window manager on this display), so that the screenshots show them.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /t REG_SZ /d N /f >/dev/null 2>&1
set_dpi 96

caption="ID3 Quillmark v$version_text by Velmora Software"

# --- The version information, from src/win32/Version.h, as Explorer's properties show it.
version=$(probe version "$(windows_path "$work/run/quillmark.exe")")
check "file version" "$version_text" "$(field fixed "$version")"
check "product" "ID3 Quillmark $version_text" "$(field ProductName "$version") $(field ProductVersion "$version")"
check "company" "Velmora Software" "$(field CompanyName "$version")"

# --- The window opens with its caption, size, border and controls at their pixels.
folder=$work/run
rm -f "$folder/quillmark.ini"
start_window "$folder"
if wait_window; then
  info=$(probe window)
  check "caption" "$caption" "$(field caption "$info")"
  check "client area 475 x 431" "475 431" "$(field client "$info")"
  check "fixed border, minimise only" "1 1 0 0" \
    "$(field sysmenu "$info") $(field minimizebox "$info") $(field maximizebox "$info") $(field sizing "$info")"
  check "takes file drops" "1" "$(field acceptfiles "$info")"
  read -r fl ft fw fh <<<"$(field frame "$info")"
  read -r wl wt ww wh <<<"$(field work "$info")"
  check "centred on the screen" "$(( wl + (ww - fw) / 2 )) $(( wt + (wh - fh) / 2 ))" "$fl $ft"
  found=$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n1 || true)
  if [ -n "$found" ]; then pass "found by its caption through X"; else fail "xdotool finds no window named $caption"; fi
  # Left, top, width, height in the parent's client area, at 96 DPI the layout's own numbers.
  while read -r control expected; do
    check "$control at its place" "$expected" "$(probe rect "$control" | cut -d' ' -f1-4)"
  done <<'EOF'
PageControl 0 0 475 412
StatusBar 0 412 475 19
gbID3v1Tag 8 8 457 225
edTitle 96 28 313 21
edComment 96 156 313 21
cbYear 96 124 57 21
SpeedButton1 160 124 249 20
cbGenre 96 188 201 21
gbOtherOptions 8 240 425 121
GroupBox1 8 8 425 345
lwFileList 16 88 393 225
sbClearList 16 320 393 20
gbInfo 8 40 449 321
imLogo 16 32 96 96
imMaker 16 144 96 28
imPlayer 16 200 96 32
EOF
  check "check box at 16, 96" "16 96" "$(probe rect cbRemoveTags | cut -d' ' -f1-2)"
  check "drop text at 80, 368" "80 368" "$(probe rect lbDrop1 | cut -d' ' -f1-2)"
  check "file list columns 200 and 180" "200 180" "$(probe columns)"
  for list in "cbYear 306" "cbTrackNum 256" "cbGenre 148"; do
    items=$(probe items ${list% *})
    check "${list% *} holds ${list#* } entries, opens 8 rows high" "${list#* } 8" \
      "$(field count "$items") $(field minvisible "$items")"
  done
  # The title field is greyed while titles come from the file names; genre comes before year.
  check "focus order" "edArtist edAlbum edComment cbGenre cbYear cbID3v11 cbAppendFName cbTranslitFileName cbRemoveTags PageControl" \
    "$(probe focus-order)"
  check "the track row is hidden at start" "visible 0" "$(probe rect cbTrackNum | cut -d' ' -f5-6)"
  check "status bar's start text" '[Using "ID3v1", "Translit" and "MP3Codecs" libraries by Velmora Software]' \
    "$(probe status)"
  # The first start writes the empty comment into quillmark.ini beside the exe, in Windows' form.
  check "settings file beside the exe" "$(printf '[ID3v1]\r\nComment=\r\n' | od -An -tx1)" \
    "$(od -An -tx1 "$folder/quillmark.ini" 2>/dev/null)"
  screenshot windows-setup

  # --- Hints follow the pointer, found by position: a control inside a group box, a label, a
  # disabled control, and outside the window.
  pointer_to edTitle
  check "hint of the edit under the pointer" "Title (max. 30 symbols)" "$(probe status)"
  pointer_to lbGenre
  check "a label has no hint: the status bar empties" "" "$(probe status)"
  pointer_to cbGenre
  check "hint of the genre list" "Genre" "$(probe status)"
  xdotool mousemove --sync 2 2
  sleep 0.5
  check "outside the window: the status bar empties" "" "$(probe status)"
  pointer_to cbRemoveTags
  xdotool click 1
  sleep 0.5
  check "removal mode greys the artist field" "enabled 0" "$(probe rect edArtist | cut -d' ' -f7-8)"
  pointer_to edArtist
  check "a disabled control shows its hint too" "Artist (max. 30 symbols)" "$(probe status)"
  pointer_to cbRemoveTags
  xdotool click 1
  sleep 0.5
  check "the removal box unchecked enables the field again" "enabled 1" "$(probe rect edArtist | cut -d' ' -f7-8)"

  # --- The model's changes reach the controls: the ID3v1.1 arrangement moves the genre row and
  # shows the track list (in layout pixels), and the comment's typing limit becomes 28.
  pointer_to cbID3v11
  xdotool click 1
  sleep 0.5
  check "ID3v1.1: the genre list moves right" "209 188" "$(probe rect cbGenre | cut -d' ' -f1-2)"
  check "ID3v1.1: the track list shows at the left" "96 188 49 21 visible 1" "$(probe rect cbTrackNum | cut -d' ' -f1-6)"
  check "ID3v1.1: the comment takes 28 characters" "28" "$(probe limit edComment)"
  # Without a window manager nothing else repaints: what the moved and shown controls uncovered
  # is drawn anew at once, as the page would be.
  check "ID3v1.1: no stale pixels in the tag's box" "0" "$(stale_pixels gbID3v1Tag cbID3v11)"
  xdotool click 1
  sleep 0.5
  check "ID3v1: the genre list back at 96" "96 188" "$(probe rect cbGenre | cut -d' ' -f1-2)"
  check "ID3v1: no stale pixels where the track row was" "0" "$(stale_pixels gbID3v1Tag cbID3v11)"
  check "ID3v1: the comment takes 30 characters" "30" "$(probe limit edComment)"

  # --- Typing goes to the model, which writes the setting at once; a character that
  # Windows-1251 cannot hold is refused, and typing stops at the limit.
  pointer_to edAlbum
  xdotool click 1
  xdotool type --delay 50 'Live'
  # xdotool puts a keysym that the keyboard map lacks on a spare key just before it presses it, and
  # a client that reads the press before the new map loses the key (seen under load). So the key is
  # pressed again, at most three times, until the letter shows; a late letter would show as two.
  for attempt in 1 2 3; do
    xdotool key --delay 50 Cyrillic_zhe
    for wait in $(seq 1 12); do
      [ "$(probe text edAlbum)" = "Live$(printf '\xd0\xb6')" ] && break 2
      sleep 0.25
    done
  done
  xdotool key --delay 50 aogonek
  sleep 0.5
  check "typed text, a Cyrillic letter kept, a letter outside Windows-1251 refused" "Live$(printf '\xd0\xb6')" \
    "$(probe text edAlbum)"
  check "the typed album is in the settings file at once" "Album=Live$(cp1251 'ж')" \
    "$(grep -a '^Album=' "$folder/quillmark.ini" | tr -d '\r')"
  xdotool type --delay 20 'abcdefghijklmnopqrstuvwxyz0123456789'
  sleep 0.5
  check "typing stops at 30 characters" "30" "$(probe text edAlbum | wc -m | awk '{print $1 - 1}')"

  # --- A list and a flat button report the user's change too: a pick with the keyboard is in
  # the settings file at once, and "Clear all fields" asks first (answered No, nothing changes).
  pointer_to edComment
  xdotool click 1 key --delay 100 Tab Down
  sleep 0.5
  check "the genre picked with the keyboard is in the settings file at once" "Genre=1" \
    "$(grep -a '^Genre=' "$folder/quillmark.ini" | tr -d '\r')"
  album=$(probe text edAlbum)
  pointer_to SpeedButton1
  xdotool click 1
  box=$(probe box Confirm 30 no || true)
  check "Clear all fields asks a question" \
    "question yesno Do you really want to reset all fields and save changes?" \
    "$(field icon "$box") $(field buttons "$box") $(field text "$box")"
  check "answered No, the fields stay" "$album" "$(probe text edAlbum)"

  # --- A drop on the Coders page lists the file with its coder.
  show_page 1
  check "the Coders tab shows its page" "1 0 1 0" "$(probe page)"
  mkdir -p "$work/coders"
  cp "$top/programs/lame-cbr.mp3" "$work/coders/Лето.mp3"
  cp "$top/programs/lame-vbr.mp3" "$work/coders/a.mp3"
  # Two files, not in the order of their names: the rows keep the drop's order.
  probe drop "$(windows_path "$work/coders/Лето.mp3")" "$(windows_path "$work/coders/a.mp3")" >/dev/null
  sleep 1
  # The coder guesses of these fixtures are the listing job's own (tests/processing/EncoderListingTest.cpp).
  check "the dropped files are listed with their coders, in the drop's order" \
    "$(printf 'Лето.mp3\tXing, CBR\na.mp3\tLame, VBR')" "$(probe rows)"
  screenshot windows-coders
  show_page 2
  screenshot windows-about
  show_page 0
  stop_window
else
  fail "the window did not open"
fi

# --- A real WM_DROPFILES on the setup page tags the file as the Linux window does, renames it,
# and reports the count in the "Info" box.
folder=$work/tagging
mkdir -p "$folder/music"
cp "$exe" "$folder/quillmark.exe"
{
  printf '[ID3v1]\r\nArtist='; cp1251 'Кино'; printf '\r\nYear=290\r\nGenre=17\r\n'
  printf '[ComponentState]\r\nAppendFileName=1\r\nTranslitFileName=1\r\n'
} > "$folder/quillmark.ini"
head -c 4000 /dev/zero | tr '\0' '\377' > "$folder/music/01 - Группа крови.mp3"
start_window "$folder"
if wait_window; then
  probe drop "$(windows_path "$folder/music/01 - Группа крови.mp3")" >/dev/null
  box=$(probe box Info 30 ok || true)
  check "the job's box" "information ok 1 file(s) were processed successfully!" \
    "$(field icon "$box") $(field buttons "$box") $(field text "$box")"
  check "the box belongs to the window" "1" "$(field owned "$box")"
  renamed="$folder/music/01 - Gruppa krovi.mp3"
  if [ -f "$renamed" ]; then
    pass "the file is renamed to its transliterated name"
    expected=544147$(padded 'Группа крови' 30)$(padded 'Кино' 30)$(padded '' 30)$(padded 1989 4)$(padded '' 30)11
    check "the tag's 128 bytes" "$expected" "$(hex_tail "$renamed")"
    check "the audio before the tag is unchanged" "4128" "$(stat -c %s "$renamed")"
  else
    fail "no renamed file: $(ls "$folder/music")"
  fi
  # The window stays where it was: a drop does not bring it to the front.
  stop_window
else
  fail "the window did not open for the drop"
fi

# --- A real drag from a Linux program (the Qt drag source of the Linux window's tests, standing in
# for a file manager) onto the Comment edit: Wine turns the X drop into WM_DROPFILES, and the file
# gets the same tag bytes as with the Linux window.
if [ -n "${QUILLMARK_DRAG_SOURCE:-}" ] && [ -x "$QUILLMARK_DRAG_SOURCE" ]; then
  folder=$work/dragging
  mkdir -p "$folder/music"
  cp "$exe" "$folder/quillmark.exe"
  cp "$work/tagging/quillmark.ini" "$folder/quillmark.ini"
  head -c 3000 /dev/zero | tr '\0' '\252' > "$folder/music/02 - Кукушка.mp3"
  start_window "$folder"
  if wait_window; then
    QT_QPA_PLATFORM=xcb "$QUILLMARK_DRAG_SOURCE" "$folder/music/02 - Кукушка.mp3" > "$work/drag-source.out" 2>/dev/null &
    source_app=$!
    for _ in $(seq 100); do grep -q ready "$work/drag-source.out" 2>/dev/null && break; sleep 0.1; done
    read -r tx ty <<<"$(probe screen-point edComment)"
    xdotool mousemove --sync 60 40 mousedown 1
    for step in 1 2 3 4 5 6 7 8 9 10; do
      xdotool mousemove --sync $(( 60 + (tx - 60) * step / 10 )) $(( 40 + (ty - 40) * step / 10 ))
      sleep 0.1
    done
    sleep 0.5
    xdotool mouseup 1
    box=$(probe box Info 30 ok || true)
    check "real drag: the job's box" "1 file(s) were processed successfully!" "$(field text "$box")"
    renamed="$folder/music/02 - Kukushka.mp3"
    if [ -f "$renamed" ]; then
      expected=544147$(padded 'Кукушка' 30)$(padded 'Кино' 30)$(padded '' 30)$(padded 1989 4)$(padded '' 30)11
      check "real drag: the tag's 128 bytes" "$expected" "$(hex_tail "$renamed")"
    else
      fail "real drag: no renamed file: $(ls "$folder/music")"
    fi
    check "real drag: the source was answered copy" "copy" "$(grep -E '^(copy|move|link|ignore)$' "$work/drag-source.out" | head -n1)"
    kill "$source_app" 2>/dev/null || true
    stop_window
  else
    fail "the window did not open for the real drag"
  fi
else
  echo "skip real drag: no drag source from the Linux build (QUILLMARK_DRAG_SOURCE)"
fi

# --- A settings write that the system refuses shows the general error box, with the
# application's title as caption and the system's message as text; the window opens all the same.
start_window "$locked"
box=$(probe box "ID3 Quillmark - Velmora Software" 30 ok || true)
check "refused write: an error box with an OK button" "error ok" "$(field icon "$box") $(field buttons "$box")"
text=$(field text "$box")
case $text in
  *quillmark.ini*"Access denied"*) pass "refused write: the box names the file and the system's reason" ;;
  *) fail "refused write: the box says [$text]" ;;
esac
if wait_window; then
  check "refused write: the window opens all the same" "$caption" "$(field caption "$(probe window)")"
  stop_window
else
  fail "refused write: no window"
fi

# --- At 144 DPI (150 %) every pixel of the layout is scaled by 1.5 once, at start.
set_dpi 144
rm -f "$work/run/quillmark.ini"
start_window "$work/run"
if wait_window; then
  check "the system DPI is 144" "144" "$(probe dpi)"
  check "client area at 150 %" "713 647" "$(field client "$(probe window)")"
  check "edit at 150 %" "144 42 470 32" "$(probe rect edTitle | cut -d' ' -f1-4)"
  check "group box at 150 %" "12 12 686 338" "$(probe rect gbID3v1Tag | cut -d' ' -f1-4)"
  check "columns at 150 %" "300 270" "$(probe columns)"
  check "picture at 150 %" "24 48 144 144" "$(probe rect imLogo | cut -d' ' -f1-4)"
  screenshot windows-setup-144dpi
  stop_window
else
  fail "no window at 144 DPI"
fi
set_dpi 96

echo "window tests: $passed passed, $failed failed"
if [ "$failed" -ne 0 ]; then exit 1; fi
