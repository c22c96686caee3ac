#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the Debian package with apt, checks it the way a user meets it (menu entry, icon, man
# page, completion, both programs from /usr/bin, the window's settings in the user's ~/.config),
# and removes it again together with every package its installation brought in, so that the
# machine is left as it was. It changes the system, so tests/install/run.sh runs it only in CI
# or with QUILLMARK_TEST_DEB=1.
#
# Refuses, changing nothing, when a quillmark package is installed (in any state) or when a file of
# the package is already on the system: removing the package would then take away what it did not
# bring.
#
# Usage: tests/install/check-deb.sh dist/quillmark_<version>-1_<arch>.deb
set -euo pipefail
deb=$(realpath "${1:?usage: check-deb.sh PACKAGE.deb}")
id=example.velmora.Quillmark
apt=(apt-get -o DPkg::Lock::Timeout=900 -y -q)
export DEBIAN_FRONTEND=noninteractive

refuse() { echo "check-deb: refusing: $*" >&2; exit 1; }
fail() { echo "check-deb: $*" >&2; exit 1; }

[ "$(id -u)" -eq 0 ] || refuse "installing a package needs root"
state=$(dpkg-query -W -f='${db:Status-Status}' quillmark 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] ||
  refuse "a quillmark package is on this machine already ($state); remove it first"
mapfile -t files < <(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { sub(/^\./, "", $6); print $6 }')
for file in "${files[@]}"; do
  [ ! -e "$file" ] || refuse "$file is on this machine already and is no package's"
done

installed_packages() {
  dpkg-query -W -f='${binary:Package} ${db:Status-Status}\n' | awk '$2 == "installed" { print $1 }' | LC_ALL=C sort
}
work=$(mktemp -d "${TMPDIR:-/tmp}/quillmark-deb-XXXXXX")
chmod 755 "$work"
installed_packages >"$work/before"
added=()
remove() {
  set +e
  installed_packages >"$work/after"
  mapfile -t added < <(LC_ALL=C comm -13 "$work/before" "$work/after")
  if [ ${#added[@]} -gt 0 ]; then
    echo "check-deb: removing what the test installed: ${added[*]}"
    "${apt[@]}" purge "${added[@]}" >"$work/purge.log" 2>&1 || { cat "$work/purge.log"; echo "check-deb: removal failed" >&2; }
  fi
  rm -rf "$work"
}
trap remove EXIT

echo "check-deb: installing $deb"
"${apt[@]}" install --no-install-recommends "$deb" >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt could not install it"; }
[ "$(dpkg-query -W -f='${db:Status-Status}' quillmark)" = installed ] || fail "quillmark is not installed"

# The menu entry, the icon, the man page and the completion, where a desktop and a shell look.
desktop-file-validate "/usr/share/applications/$id.desktop" || fail "the menu entry does not validate"
[ -s "/usr/share/icons/hicolor/scalable/apps/$id.svg" ] && [ -s "/usr/share/icons/hicolor/48x48/apps/$id.png" ] ||
  fail "no icon in the hicolor theme"
[ "$(man -w quillmark-cli)" = /usr/share/man/man1/quillmark-cli.1.gz ] || fail "man finds no quillmark-cli page"
MANPAGER=cat man quillmark-cli 2>/dev/null | grep -- '--recursive' >/dev/null || fail "man quillmark-cli shows no page"
commands=$(HOME=$work bash --norc --noprofile -c '
  source /usr/share/bash-completion/bash_completion
  __load_completion quillmark-cli || exit 1
  COMP_WORDS=(quillmark-cli ""); COMP_CWORD=1; COMP_LINE="quillmark-cli "; COMP_POINT=${#COMP_LINE}
  _quillmark_cli; printf "%s " "${COMPREPLY[@]}"')
[ "$commands" = "tag edit recode strip undo detect show translit genres history help --help --version " ] || fail "quillmark-cli <TAB><TAB> offers: $commands"

[ -s /usr/share/doc/quillmark/copyright ] || fail "no /usr/share/doc/quillmark/copyright"

# Both programs from /usr/bin, as an ordinary user.
/usr/bin/quillmark-cli --help | head -n1 | grep -q '^Usage: quillmark-cli' || fail "quillmark-cli --help"
mkdir -p "$work/home" "$work/runtime" && chown 65534:65534 "$work/home" "$work/runtime" && chmod 700 "$work/home" "$work/runtime"
setpriv --reuid=65534 --regid=65534 --clear-groups -- env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" \
  QT_QPA_PLATFORM=offscreen /usr/bin/quillmark >"$work/window.log" 2>&1 &
window=$!
settings=$work/home/.config/quillmark/quillmark.ini
for _ in $(seq 100); do [ -e "$settings" ] && break; sleep 0.1; done
sleep 0.5
kill -0 "$window" 2>/dev/null || { cat "$work/window.log"; fail "the window from /usr/bin ended"; }
kill "$window"; wait "$window" 2>/dev/null || true
[ -e "$settings" ] || fail "the window kept no settings in the user's ~/.config"
# An installed copy keeps its journal of runs in the user's state folder, where undo finds it.
song=$work/home/song.mp3
head -c 2000 /dev/zero >"$song" && chown 65534:65534 "$song"
as_user() { setpriv --reuid=65534 --regid=65534 --clear-groups -- env -i PATH=/usr/bin:/bin HOME="$work/home" "$@"; }
as_user /usr/bin/quillmark-cli tag -t Song "$song" >/dev/null || fail "quillmark-cli tag as a user"
[ -s "$work/home/.local/state/quillmark/quillmark.journal" ] || fail "no journal in the user's ~/.local/state/quillmark"
as_user /usr/bin/quillmark-cli undo >/dev/null || fail "quillmark-cli undo as a user"
[ "$(stat -c %s "$song")" = 2000 ] || fail "undo did not put the file back"
[ "$(stat -c '%u %a' "$work/home/.config/quillmark")" = "65534 700" ] || fail "the settings folder is not the user's alone"

# Removal leaves none of the package's files, and the user's settings (user data) untouched.
trap - EXIT
remove_log=$(mktemp)
installed_packages >"$remove_log.after"
mapfile -t added < <(LC_ALL=C comm -13 "$work/before" "$remove_log.after")
echo "check-deb: removing what the test installed: ${added[*]}"
"${apt[@]}" purge "${added[@]}" >"$remove_log" 2>&1 || { cat "$remove_log"; rm -rf "$work"; fail "removal failed"; }
rm -f "$remove_log" "$remove_log.after"
state=$(dpkg-query -W -f='${db:Status-Status}' quillmark 2>/dev/null || true)
[ -z "$state" ] || [ "$state" = not-installed ] || { rm -rf "$work"; fail "quillmark is still known to dpkg: $state"; }
for file in "${files[@]}"; do
  [ ! -e "$file" ] || { rm -rf "$work"; fail "$file is left behind"; }
done
[ ! -e /usr/share/quillmark ] || { rm -rf "$work"; fail "/usr/share/quillmark is left behind"; }
[ -e "$settings" ] || { rm -rf "$work"; fail "removing the package took the user's settings"; }
installed_packages | diff "$work/before" - || { rm -rf "$work"; fail "the installed packages differ from before"; }
rm -rf "$work"
echo "check-deb: installed, checked and removed; the machine's packages are as before"
