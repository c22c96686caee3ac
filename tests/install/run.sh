#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build into temporary prefixes and checks what a desktop and a distribution see:
# the installed tree (programs stripped, as "cmake --install --strip" leaves them), the licence,
# the desktop entry and the metainfo through their validators, the menu entry's Exec line from a
# prefix off PATH, the icons, the man pages, the bash completion, the installed programs themselves (the window on Qt's offscreen
# platform and on a virtual X server), where an installed copy keeps its settings, and the DEB and
# TGZ packages of scripts/package.sh. The .deb is installed and removed again by check-deb.sh,
# only in CI (.ci/run sets QUILLMARK_CI) or with QUILLMARK_TEST_DEB=1.
#
# Usage: tests/install/run.sh BUILD_DIR
# Prints one line per check, then "install: N passed[, M skipped]" (or what failed, with status 1).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=$(cd "${1:?usage: run.sh BUILD_DIR}" && pwd)
id=example.velmora.Quillmark
# The version CMake wrote into the build folder: the one set in the top CMakeLists.txt.
version=$(cat "$build/quillmark-version.txt")
caption="ID3 Quillmark v$version by Velmora Software"
error_caption="ID3 Quillmark - Velmora Software"

work=$(mktemp -d -t quillmark-install-XXXXXX)
chmod 755 "$work"  # the unprivileged user of the window checks must get in
# Every process a check starts in the background is noted here, so that none outlives the run,
# whatever check failed where.
started=$work/started
: >"$started"
cleanup() {
  local pid
  while read -r pid; do kill "$pid" 2>/dev/null; done <"$started"
  rm -rf "$work"
}
trap cleanup EXIT

failed=()
passed=0
skipped=0
check() {  # check NAME FUNCTION: runs the function in a subshell, its output kept for a failure
  local name=$1 log="$work/log.$1"
  # Not in an "if": there bash would ignore set -e inside the subshell.
  ( set -e; "$2" ) >"$log" 2>&1
  if [ $? -eq 0 ]; then
    echo "install: ok      $name"
    passed=$((passed + 1))
  else
    echo "install: FAILED  $name"
    sed 's/^/    /' "$log"
    failed+=("$name")
  fi
}
fail() { echo "$*" >&2; return 1; }

# As an ordinary user: "nobody" when this runs as root (CI does), else the user running it. A
# prefix of a command, not a function, so that "$!" of a command started with it is the program's.
as_user=()
[ "$(id -u)" -eq 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups --)
user_folder() {  # a folder the ordinary user owns
  mkdir -p "$1"
  [ "$(id -u)" -eq 0 ] && chown 65534:65534 "$1"
  chmod 700 "$1"
}
# The ordinary user's runtime folder for the windows started with "env -i": without one, Qt makes
# its own in the temporary folder and leaves it there.
runtime=$work/runtime
user_folder "$runtime"

prefix=$work/prefix
home=$work/home
cli=$prefix/bin/quillmark-cli

# --- the trees -----------------------------------------------------------------------------------
tree_of() { (cd "$1" && find . -mindepth 1 \( -type f -o -type l \) | sed 's|^\./||' | LC_ALL=C sort); }
expected_tree() { sed "s/@ID@/$id/" "$here/expected-tree.txt" | LC_ALL=C sort; }

# Programs without their debugging information, as users get them (file(1) says "stripped").
stripped() {
  local program
  for program in "$@"; do
    file -b "$program" | grep -q ', stripped$' || fail "$program is not stripped: $(file -b "$program")"
  done
}
install_prefix() {
  cmake --install "$build" --strip --prefix "$prefix" >/dev/null
  diff <(expected_tree) <(tree_of "$prefix")
  stripped "$prefix/bin/quillmark" "$prefix/bin/quillmark-cli"
}
install_local() {
  mkdir -p "$home"
  HOME=$home cmake --install "$build" --strip --prefix "$home/.local" >/dev/null
  diff <(expected_tree) <(tree_of "$home/.local")
  stripped "$home/.local/bin/quillmark" "$home/.local/bin/quillmark-cli"
}
check install-into-a-prefix install_prefix
check install-into-dot-local install_local

# --- the licence ---------------------------------------------------------------------------------
# The MIT licence text of LICENSE, as Debian's copyright file carries it (indented, "." for blank).
licence_text() { sed -n '/^Permission is hereby granted/,$p' "$root/LICENSE"; }
copyright_licence() { sed -n '/^License: MIT$/,$p' "$1" | sed -n '/^ /,$p' | sed -e 's/^ //' -e 's/^\.$//'; }
licence_files() {  # licence_files DOC_FOLDER
  cmp "$1/LICENSE" "$root/LICENSE" || fail "$1/LICENSE is not the project's LICENSE"
  head -n1 "$1/copyright" | grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "$1/copyright is not in Debian's machine-readable form"
  grep -qx 'Copyright: 2026 Velmora Software' "$1/copyright" || fail "copyright names no holder"
  [ "$(grep -cx 'License: MIT' "$1/copyright")" = 2 ] || fail "copyright: the files' licence and its text are not MIT"
  diff <(licence_text) <(copyright_licence "$1/copyright") || fail "copyright's licence text is not LICENSE's"
}
licence() {
  grep -q '^MIT License$' "$root/LICENSE" && grep -qx 'Copyright (c) 2026 Velmora Software' "$root/LICENSE" ||
    fail "LICENSE is not the MIT licence of Velmora Software"
  licence_files "$prefix/share/doc/quillmark"
  grep -q "<project_license>MIT</project_license>" "$prefix/share/metainfo/$id.metainfo.xml" || fail "the metainfo names no licence"
  "$cli" --version >"$work/version.out"
  printf '%s\n' "quillmark-cli $version" "Copyright (c) 2026 Velmora Software" \
    "License MIT: <https://opensource.org/licenses/MIT>." \
    "This is free software: you are free to change and redistribute it." \
    "There is NO WARRANTY, to the extent permitted by law." | diff - "$work/version.out" ||
    fail "--version does not tell the licence as GNU tools do"
}
check licence-in-every-place licence

# --- the desktop entry, the metainfo, the icons --------------------------------------------------
desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml

desktop_entry() {
  desktop-file-validate "$desktop" | tee "$work/dfv"
  [ ! -s "$work/dfv" ] || fail "desktop-file-validate has notes"
  # The prefix is off PATH: the entry names the installed program itself.
  grep -qx "Exec=$prefix/bin/quillmark" "$desktop" || fail "Exec is not $prefix/bin/quillmark: $(grep '^Exec=' "$desktop")"
  grep -qx 'Icon=' "$desktop" && fail "no icon"
  grep -qx "Icon=$id" "$desktop" || fail "Icon is not $id"
  grep -qx 'GenericName=ID3 Tagger' "$desktop" || fail "GenericName"
  grep -qx 'Categories=AudioVideo;Audio;' "$desktop" || fail "Categories"
  # Qt names the window's X class after the application: the entry must say the same.
  grep -qx 'StartupWMClass=quillmark' "$desktop" || fail "StartupWMClass"
}
metainfo_file() {
  appstreamcli validate --no-net "$metainfo"
  grep -q "<id>$id</id>" "$metainfo" || fail "the metainfo id is not $id"
  grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" || fail "launchable"
  grep -qx '  <metadata_license>CC0-1.0</metadata_license>' "$metainfo" || fail "the metadata licence is not CC0-1.0"
  # The releases are dated history, newest first: the newest is this version.
  local newest
  newest=$(grep -o -m1 '<release version="[^"]*"' "$metainfo" | cut -d'"' -f2)
  [ "$newest" = "$version" ] || fail "the newest release in the metainfo is $newest, not the project's $version"
  grep -q '<screenshots>' "$metainfo" && fail "screenshots need a public https address"
  true
}
icons() {
  local theme=$prefix/share/icons/hicolor size png
  cmp "$theme/scalable/apps/$id.svg" "$root/src/ui/pictures/logo.svg"
  for size in 16 22 24 32 48 64 128 256; do
    png=$theme/${size}x$size/apps/$id.png
    file -b "$png" | grep -q "^PNG image data, $size x $size," || fail "$png: $(file -b "$png")"
  done
}
check desktop-file-validate desktop_entry
check appstreamcli-validate metainfo_file
check hicolor-icons icons

# --- the man pages -------------------------------------------------------------------------------
man_pages() {
  local page warnings
  for page in quillmark quillmark-cli; do
    for width in 80 120; do
      warnings=$(MANWIDTH=$width man --warnings -l "$prefix/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
      [ -z "$warnings" ] || fail "man -l $page.1.gz: $warnings"
    done
  done
  # Every option of every command's help is in the page, which is made from the full help, each
  # command in a section of its own; and the sections written by hand name no option that the
  # program does not have.
  LC_ALL=C MANWIDTH=200 man -l "$prefix/share/man/man1/quillmark-cli.1.gz" 2>/dev/null >"$work/cli.man"
  local command
  for command in tag edit recode strip undo detect show translit genres; do
    grep -q "^   Command $command:" "$work/cli.man" || fail "the man page has no section of $command"
    "$cli" "$command" --help | grep -o -- '--[a-z0-9-]*' | sort -u | while read -r option; do
      grep -q -- "$option" "$work/cli.man" || fail "the man page lacks $command's $option"
    done
  done
  "$cli" --help-all | grep -o -- '--[a-z0-9-]*' | sort -u >"$work/help.options"
  grep -q -- '-T, --track N' "$work/cli.man" || fail "the man page lacks the short options"
  sed 's/\\-/-/g' "$root/packaging/quillmark-cli.h2m" "$root/packaging/quillmark.1.in" |
    grep -o -- '--[a-z0-9-]*' | sort -u | while read -r option; do
      grep -qx -- "$option" "$work/help.options" || fail "the hand-written man text names $option, which --help lacks"
    done
  LC_ALL=C MANWIDTH=200 man -l "$prefix/share/man/man1/quillmark.1.gz" 2>/dev/null | grep 'quillmark-cli(1)' >/dev/null ||
    fail "the window's page does not point to quillmark-cli(1)"
  # In a UTF-8 terminal, as a file and as the installed page: the Cyrillic arrives as letters (the
  # page holds no "?" that its sources do not), and the examples stand one a line, as many as the
  # .h2m file writes, each line beginning with its command (not run together into one paragraph).
  local sources_marks examples rendered how
  sources_marks=$(cat <("$cli" --help-all) "$root/packaging/quillmark-cli.h2m" | tr -cd '?' | wc -c)
  examples=$(sed -n '/^\[=EXAMPLES\]/,/^\[/p' "$root/packaging/quillmark-cli.h2m" | grep -c '^quillmark\\-cli ')
  for how in file installed; do
    rendered=$work/cli.$how.man
    if [ "$how" = file ]; then
      LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$prefix/share/man/man1/quillmark-cli.1.gz" 2>/dev/null >"$rendered"
    else
      LC_ALL=C.UTF-8 MANWIDTH=200 MANPATH=$prefix/share/man man quillmark-cli 2>/dev/null >"$rendered"
    fi
    grep -q "Группа крови" "$rendered" || fail "man ($how): the Cyrillic of the examples is lost"
    [ "$(tr -cd '?' <"$rendered" | wc -c)" -le "$sources_marks" ] ||
      fail "man ($how): \"?\" where a letter belongs: $(grep -m3 '?' "$rendered")"
    sed -n '/^EXAMPLES/,/^[A-Z]/p' "$rendered" | grep 'quillmark-cli ' >"$work/examples.$how"
    [ "$(wc -l <"$work/examples.$how")" -eq "$examples" ] ||
      fail "man ($how): $(wc -l <"$work/examples.$how") lines of examples, not $examples: $(cat "$work/examples.$how")"
    grep -v '^ *quillmark-cli ' "$work/examples.$how" && fail "man ($how): an example run into the text before it"
    true
  done
}
check man-pages man_pages

# --- bash completion -----------------------------------------------------------------------------
completion=$prefix/share/bash-completion/completions/quillmark-cli
complete_line() {  # the candidates bash offers for the words given, the last being the one typed
  bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"; shift
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_LINE=${COMP_LINE// = /=}
    COMP_POINT=${#COMP_LINE}
    _quillmark_cli
    printf "%s\n" "${COMPREPLY[@]}"' _ "$completion" quillmark-cli "$@" | LC_ALL=C sort
}
# The options a command's help lists, long (--title) or short (-t); -- and -h, --help among them.
help_options() {
  "$cli" "$1" --help | awk '
    /^Options:/ { on = 1; next }
    /^[^ ]/ { on = 0 }
    # The option names lead the line; the text after them may name other options.
    on { for (i = 1; i <= NF && $i ~ /^-/; i++) { sub(/,$/, "", $i); sub(/\[.*/, "", $i); sub(/=.*/, "", $i); print $i } }' |
    LC_ALL=C sort -u
}
completion_words() {
  [ "$(complete_line '')" = "$(printf '%s\n' --help --version detect edit genres help history recode show strip tag translit undo |
                               LC_ALL=C sort)" ] || fail "commands: $(complete_line '')"
  [ "$(complete_line help '')" = "$(printf '%s\n' detect edit genres history recode show strip tag translit undo | LC_ALL=C sort)" ] ||
    fail "help's commands: $(complete_line help '')"
  local command expected
  for command in tag edit recode strip undo detect show translit genres history; do
    # "--" offers the long options, "-" the short ones too, each as the command's help lists it.
    expected=$(help_options "$command")
    diff <(echo "$expected" | grep -e '^--') <(complete_line "$command" --) || fail "long options of $command"
    diff <(echo "$expected") <(complete_line "$command" -) || fail "options of $command"
  done
  # A letter that takes a value, alone or last in a bundle, takes the next word: -g a genre.
  [ "$(complete_line tag -g cla)" = "$(printf '%s\n' "'Classic Rock'" Classical | LC_ALL=C sort)" ] ||
    fail "-g cla: $(complete_line tag -g cla)"
  [ "$(complete_line edit -nrg rock)" = "$(printf '%s\n' "'Rock & Roll'" Rock | LC_ALL=C sort)" ] ||
    fail "-nrg rock: $(complete_line edit -nrg rock)"
  [ -z "$(complete_line tag -t '')" ] || fail "-t offers: $(complete_line tag -t '')"
  [ "$(complete_line tag --translit --scheme '')" = "$(printf '%s\n' gost-b icao iso9 quillmark)" ] ||
    fail "--scheme offers: $(complete_line tag --translit --scheme '')"
  [ -z "$(complete_line tag --rename '')" ] || fail "--rename offers: $(complete_line tag --rename '')"
  [ "$(complete_line tag --genre cla)" = "$(printf '%s\n' "'Classic Rock'" Classical | LC_ALL=C sort)" ] ||
    fail "--genre cla: $(complete_line tag --genre cla)"
  [ "$(complete_line tag --genre = rock)" = "$(printf '%s\n' "'Rock & Roll'" Rock | LC_ALL=C sort)" ] ||
    fail "--genre=rock: $(complete_line tag --genre = rock)"
  mkdir -p "$work/files/sub" && touch "$work/files/a.mp3" "$work/files/b.txt" "$work/files/c.ini"
  [ "$(complete_line tag "$work/files/")" = "$(printf '%s\n' "$work/files/a.mp3" "$work/files/sub" | LC_ALL=C sort)" ] ||
    fail "files of tag: $(complete_line tag "$work/files/")"
  [ "$(complete_line edit "$work/files/")" = "$(complete_line tag "$work/files/")" ] ||
    fail "files of edit: $(complete_line edit "$work/files/")"
  [ "$(complete_line tag --settings = "$work/files/")" = "$(printf '%s\n' "$work/files/c.ini" "$work/files/sub" | LC_ALL=C sort)" ] ||
    fail "files of --settings=: $(complete_line tag --settings = "$work/files/")"
  [ "$(complete_line strip -- "$work/files/b")" = "$work/files/b.txt" ] || fail "files after --"
}
# Every genre the completion offers, taken as the shell takes the word, tags a file with the
# genre of its place in the list, as the program itself names it.
completion_genres() {
  local -a offered=()
  mapfile -t offered < <(bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion; source "$1"
    COMP_WORDS=(quillmark-cli tag --genre ""); COMP_CWORD=3; _quillmark_cli; printf "%s\n" "${COMPREPLY[@]}"' _ "$completion")
  [ "${#offered[@]}" -eq 148 ] || fail "${#offered[@]} genres offered, not 148"
  local i word files=()
  for i in "${!offered[@]}"; do
    eval "set -- ${offered[i]}"
    [ $# -eq 1 ] || fail "${offered[i]} is not one word to the shell"
    word=$1
    head -c 200 /dev/zero >"$work/genre$i.mp3"
    "$cli" tag --genre "$word" "$work/genre$i.mp3" >/dev/null || fail "--genre $word is refused"
    files+=("$work/genre$i.mp3")
    echo "\"file\": \"$work/genre$i.mp3\", .*\"genre\": $i, \"genreName\": \"$word\"}, \"audio\": null, \"otherBlocks\"" >>"$work/genre.expected"
  done
  "$cli" show --json "${files[@]}" >"$work/genre.json"
  while read -r pattern; do
    grep -q -- "$pattern" "$work/genre.json" || fail "not as the program names it: $pattern"
  done <"$work/genre.expected"
}
# bash-completion loads the file on demand from ~/.local/share (and /usr/share for the DEB).
completion_loader() {
  HOME=$home bash --norc --noprofile -c '
    source /usr/share/bash-completion/bash_completion
    __load_completion quillmark-cli && complete -p quillmark-cli' | grep -q -- '-F _quillmark_cli quillmark-cli$'
}
check bash-completion-words completion_words
check bash-completion-genres completion_genres
check bash-completion-loads-from-dot-local completion_loader

# --- the installed programs ----------------------------------------------------------------------
installed_cli() {
  [ "$("$cli" --version | head -n1)" = "quillmark-cli $version" ] || fail "--version: $("$cli" --version)"
  head -c 1000 /dev/urandom >"$work/song.mp3"
  "$cli" tag --artist Kino --year 1989 "$work/song.mp3" | grep -qx '1 file(s) were processed successfully!'
  "$cli" show "$work/song.mp3" | grep -q 'Artist:  Kino'
}
check installed-cli-runs installed_cli

# Starts the window as the ordinary user with the environment given (NAME=VALUE...), waits until
# the settings file it writes at its first start is there, checks it is still running, ends it.
run_window_until_file() {
  local file=$1 program=$2; shift 2
  "${as_user[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen "$@" "$program" >"$work/window.out" 2>&1 &
  local pid=$! i
  echo "$pid" >>"$started"
  for i in $(seq 100); do
    [ -e "$file" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  sleep 0.5
  kill -0 "$pid" 2>/dev/null || { cat "$work/window.out"; fail "the window ended"; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -e "$file" ] || fail "no $file"
}
# What a window writes at its first start: the empty comment, and nothing else.
printf '[ID3v1]\r\nComment=\r\n' >"$work/first-start.ini"
installed_window_settings() {
  # XDG_CONFIG_HOME unset: ~/.config, made for the user alone.
  user_folder "$work/user"
  run_window_until_file "$work/user/.config/quillmark/quillmark.ini" "$prefix/bin/quillmark" HOME="$work/user"
  [ "$(stat -c %a "$work/user/.config/quillmark")" = 700 ] || fail "folder mode $(stat -c %a "$work/user/.config/quillmark")"
  cmp "$work/first-start.ini" "$work/user/.config/quillmark/quillmark.ini" || fail "first start wrote other bytes"
  [ ! -e "$prefix/bin/quillmark.ini" ] || fail "an installed window wrote beside itself"
  # XDG_CONFIG_HOME set and absolute: there, not in ~/.config.
  user_folder "$work/user2"
  run_window_until_file "$work/user2/xdg/quillmark/quillmark.ini" "$prefix/bin/quillmark" HOME="$work/user2" XDG_CONFIG_HOME="$work/user2/xdg"
  [ ! -e "$work/user2/.config/quillmark" ] || fail "XDG_CONFIG_HOME was not used"
  # The CLI of the same copy reads that file by default.
  printf '[ID3v1]\r\nAlbum=Shared\r\n[ComponentState]\r\nAppendFileName=0\r\n' >"$work/user2/xdg/quillmark/quillmark.ini"
  head -c 300 /dev/zero >"$work/shared.mp3"
  HOME=$work/user2 XDG_CONFIG_HOME=$work/user2/xdg "$cli" tag --settings "$work/shared.mp3" >/dev/null
  "$cli" show "$work/shared.mp3" | grep -q 'Album:   Shared' || fail "the CLI did not read the window's file"
}
portable_window_settings() {
  # A copy without the marker (a build folder, an unpacked zip) keeps quillmark.ini beside itself,
  # in the same bytes as the installed copy writes to the user's folder.
  user_folder "$work/portable"
  cp "$build/quillmark" "$work/portable/quillmark"
  user_folder "$work/user3"
  run_window_until_file "$work/portable/quillmark.ini" "$work/portable/quillmark" HOME="$work/user3"
  cmp "$work/first-start.ini" "$work/portable/quillmark.ini" || fail "the portable copy wrote other bytes"
  [ ! -e "$work/user3/.config" ] || fail "a portable copy touched ~/.config"
}
# The menu entry of an install into a prefix off PATH, its path holding a blank, starts the
# installed window: its Exec line is run as a desktop runs it, by a shell whose PATH lacks the prefix.
menu_entry_off_path() {
  local apps="$work/my apps" entry exec_line
  cmake --install "$build" --strip --prefix "$apps" >/dev/null
  entry=$apps/share/applications/$id.desktop
  desktop-file-validate "$entry" | tee "$work/dfv2"
  [ ! -s "$work/dfv2" ] || fail "desktop-file-validate has notes"
  exec_line=$(sed -n 's/^Exec=//p' "$entry")
  [ "$exec_line" = "\"$apps/bin/quillmark\"" ] || fail "Exec is [$exec_line], not the quoted path"
  user_folder "$work/menuuser"
  "${as_user[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" QT_QPA_PLATFORM=offscreen HOME="$work/menuuser" \
    sh -c "exec $exec_line" >"$work/menu.out" 2>&1 &
  local pid=$! i
  echo "$pid" >>"$started"
  for i in $(seq 100); do
    [ -e "$work/menuuser/.config/quillmark/quillmark.ini" ] && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$pid" 2>/dev/null || { cat "$work/menu.out"; fail "the menu entry's program did not start"; }
  kill "$pid"; wait "$pid" 2>/dev/null || true
  [ -e "$work/menuuser/.config/quillmark/quillmark.ini" ] || fail "the started window kept no settings"
}
check installed-window-keeps-settings-in-the-users-folder installed_window_settings
check menu-entry-off-path-starts-the-installed-window menu_entry_off_path
check portable-window-keeps-settings-beside-itself portable_window_settings

# --- the window on a virtual X server: its caption, and the error box of a read-only folder ------
# One server for both checks, on a display number it chooses itself (-displayfd), open to the
# unprivileged user (-ac); ended by cleanup with the rest.
Xvfb -displayfd 3 -nolisten tcp -ac -screen 0 1024x768x24 3>"$work/display" >/dev/null 2>&1 &
echo $! >>"$started"
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
display=
[ -s "$work/display" ] && display=:$(head -n1 "$work/display")
window_on_x() {  # window_on_x HOME XDG_CONFIG_HOME: starts the installed window on the server
  [ -n "$display" ] || fail "Xvfb did not start"
  "${as_user[@]}" env -i PATH=/usr/bin:/bin XDG_RUNTIME_DIR="$runtime" DISPLAY="$display" QT_QPA_PLATFORM=xcb HOME="$1" ${2:+XDG_CONFIG_HOME=$2} \
    "$prefix/bin/quillmark" >"$work/window-x.out" 2>&1 &
  window_pid=$!
  echo "$window_pid" >>"$started"
}
find_window() {  # the id of the window whose title is exactly the text, waiting up to 20 s
  local title=${1//./\\.}
  { DISPLAY=$display timeout 20 xdotool search --sync --onlyvisible --name "^$title\$" 2>/dev/null || true; } | head -n1
}
caption_on_x() {
  user_folder "$work/xuser"
  window_on_x "$work/xuser"
  local window
  window=$(find_window "$caption")
  [ -n "$window" ] || { cat "$work/window-x.out"; fail "no window captioned \"$caption\""; }
  DISPLAY=$display xdotool search --onlyvisible --name "^$error_caption\$" >/dev/null && fail "an error box at start-up"
  DISPLAY=$display xprop -id "$window" WM_CLASS | grep -q '"quillmark"' || fail "WM_CLASS: $(DISPLAY=$display xprop -id "$window" WM_CLASS)"
  # Qt may set the icon just after the window shows: give it a moment. The property is read
  # whole before it is searched: grep -q stops at its first match, and xprop, still writing the
  # icon's picture, would fail on the closed pipe (which pipefail counts as no match).
  local tries icon=
  for tries in $(seq 50); do
    icon=$(DISPLAY=$display xprop -id "$window" _NET_WM_ICON 2>&1 || true)
    [[ $icon == *Icon* ]] && break
    sleep 0.1
  done
  [[ $icon == *Icon* ]] || fail "the window has no icon: ${icon:0:300}"
  kill "$window_pid"; wait "$window_pid" 2>/dev/null || true
  true
}
read_only_folder_on_x() {
  user_folder "$work/rouser"
  mkdir -p "$work/rouser/config" && chmod 555 "$work/rouser/config"  # the user may not write it
  window_on_x "$work/rouser" "$work/rouser/config"
  local box window
  box=$(find_window "$error_caption")
  [ -n "$box" ] || { cat "$work/window-x.out"; fail "no error box at start-up"; }
  DISPLAY=$display xdotool windowfocus --sync "$box" key Return
  window=$(find_window "$caption")
  [ -n "$window" ] || fail "the window did not open after the error box"
  DISPLAY=$display xdotool search --onlyvisible --name "^$error_caption\$" >/dev/null && fail "a second error box"
  kill -0 "$window_pid" || fail "the window ended"
  kill "$window_pid"; wait "$window_pid" 2>/dev/null || true
  [ ! -e "$work/rouser/config/quillmark" ] || fail "a folder was made in a read-only folder"
}
check window-shows-its-caption caption_on_x
check read-only-settings-folder-gives-one-error-box read_only_folder_on_x

# --- the packages --------------------------------------------------------------------------------
dist=$work/dist
package_script() {
  QUILLMARK_DIST_DIR=$dist QUILLMARK_PACKAGE_BUILD_DIR=$build-package bash "$root/scripts/package.sh" >"$work/package.log" 2>&1 ||
    { tail -n 30 "$work/package.log"; fail "scripts/package.sh failed"; }
  ls "$dist"/quillmark_${version}-1_*.deb "$dist"/quillmark-$version-Linux.tar.gz
}
deb_fields() {
  local deb
  deb=$(ls "$dist"/quillmark_*.deb)
  dpkg-deb -f "$deb" Package Version Section Maintainer Depends Description | tee "$work/fields"
  [ "$(dpkg-deb -f "$deb" Package)" = quillmark ] || fail "Package"
  [ "$(dpkg-deb -f "$deb" Version)" = "$version-1" ] || fail "Version"
  [ "$(dpkg-deb -f "$deb" Section)" = sound ] || fail "Section"
  [ "$(dpkg-deb -f "$deb" Maintainer)" = "Velmora Software <quillmark@velmora.example>" ] || fail "Maintainer"
  local depends
  depends=$(dpkg-deb -f "$deb" Depends)
  for needed in qt6-qpa-plugins libqt6widgets6 libqt6svg6 libc6 libstdc++6; do
    [[ ", $depends," == *", $needed"[\ ,]* ]] || fail "Depends lacks $needed: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Description | wc -l)" -ge 4 ] || fail "the description has no long part"
  dpkg-deb -f "$deb" Description | grep -q '&[a-z]*;' && fail "the description holds XML entities"
  diff <(expected_tree | sed 's|^|usr/|') \
       <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\.\//, "", $6); print $6 }' | LC_ALL=C sort)
  # What the .deb installs: stripped programs, the licence, a menu entry that PATH finds.
  mkdir -p "$work/deb" && dpkg-deb -x "$deb" "$work/deb"
  stripped "$work/deb/usr/bin/quillmark" "$work/deb/usr/bin/quillmark-cli"
  licence_files "$work/deb/usr/share/doc/quillmark"
  grep -qx 'Exec=quillmark' "$work/deb/usr/share/applications/$id.desktop" || fail "the .deb's Exec is not plain quillmark"
}
tgz_layout() {
  local top=quillmark-$version-Linux
  mkdir -p "$work/tgz" && tar -xzf "$dist/$top.tar.gz" -C "$work/tgz"
  diff <(expected_tree) <(tree_of "$work/tgz/$top")
  stripped "$work/tgz/$top/bin/quillmark" "$work/tgz/$top/bin/quillmark-cli"
  licence_files "$work/tgz/$top/share/doc/quillmark"
  # It unpacks anywhere: its entry keeps the plain name, and its README says how to start it.
  grep -qx 'Exec=quillmark' "$work/tgz/$top/share/applications/$id.desktop" || fail "the tarball's Exec is not plain quillmark"
  grep -q 'bin/quillmark' "$work/tgz/$top/share/doc/quillmark/README" || fail "the tarball's README does not say how to start it"
  # An installed layout: its programs keep their settings in the user's folder.
  mkdir -p "$work/tgzuser/.config/quillmark"
  printf '[ID3v1]\r\nArtist=Unpacked\r\n' >"$work/tgzuser/.config/quillmark/quillmark.ini"
  head -c 300 /dev/zero >"$work/tgz.mp3"
  env -u XDG_CONFIG_HOME HOME="$work/tgzuser" "$work/tgz/$top/bin/quillmark-cli" tag --settings "$work/tgz.mp3" >/dev/null
  "$cli" show "$work/tgz.mp3" | grep -q 'Artist:  Unpacked' || fail "the unpacked CLI did not read ~/.config"
}
deb_install() { bash "$here/check-deb.sh" "$dist"/quillmark_*.deb; }
check package-script-writes-dist package_script
if [[ " ${failed[*]} " != *" package-script-writes-dist "* ]]; then
  check deb-fields-and-contents deb_fields
  check tgz-is-an-installed-layout tgz_layout
  if [ -n "${QUILLMARK_CI:-}" ] || [ "${QUILLMARK_TEST_DEB:-}" = 1 ]; then
    check deb-installs-runs-and-removes-cleanly deb_install
  else
    echo "install: skipped deb-installs-runs-and-removes-cleanly (only in CI, or with QUILLMARK_TEST_DEB=1)"
    skipped=$((skipped + 1))
  fi
fi

# The last line is this stage's part of the test command's summary.
counts="$passed passed"
[ "$skipped" -gt 0 ] && counts+=", $skipped skipped"
if [ ${#failed[@]} -gt 0 ]; then
  echo "install: ${#failed[@]} failed (${failed[*]}), $counts"
  exit 1
fi
echo "install: $counts"
