#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Converts the program's SVG logos (src/ui/pictures) into the icons that the Windows window
# carries in its resources (src/win32/pictures), and records which SVGs they were made from.
# The results are checked in, so that the Windows build needs nothing but the cross compiler;
# run this again after changing a logo (a test fails until then). Needs rsvg-convert (librsvg2-bin)
# and icotool (icoutils).
#
# Each picture of the About page becomes one icon holding it at 100 %, 125 %, 150 % and 200 %: the
# window loads the size its DPI asks for, so the pictures stay sharp when the window is scaled.
# Their images are stored as PNG (Windows reads PNG icons from Vista on), which keeps them small.
# The program's icon keeps plain bitmaps below 256 pixels, for the shell's oldest readers.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
svgs=$root/src/ui/pictures
out=$root/src/win32/pictures
for tool in rsvg-convert icotool; do
  command -v "$tool" >/dev/null || { echo "win32-pictures: $tool is missing (apt-get install librsvg2-bin icoutils)" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# name width height: the picture's size at 96 DPI, as the About page places it.
render() {
  local name=$1 width=$2 height=$3 pngs=() percent
  for percent in 100 125 150 200; do
    local w=$(( (width * percent + 50) / 100 )) h=$(( (height * percent + 50) / 100 ))
    rsvg-convert --width "$w" --height "$h" --format png --output "$work/$name-$w.png" "$svgs/$name.svg"
    pngs+=("--raw=$work/$name-$w.png")
  done
  icotool --create --output "$out/$name.ico" "${pngs[@]}"
}

render logo 96 96
render maker 96 28
render player 96 32

# The program's icon, from the same logo, in the sizes the shell asks for; 256 is stored as PNG.
icon_pngs=()
for size in 16 20 24 32 40 48 64; do
  rsvg-convert --width "$size" --height "$size" --format png --output "$work/icon-$size.png" "$svgs/logo.svg"
  icon_pngs+=("$work/icon-$size.png")
done
rsvg-convert --width 256 --height 256 --format png --output "$work/icon-256.png" "$svgs/logo.svg"
icotool --create --output "$out/quillmark.ico" "${icon_pngs[@]}" --raw="$work/icon-256.png"

(cd "$root" && sha256sum src/ui/pictures/logo.svg src/ui/pictures/maker.svg src/ui/pictures/player.svg) \
  > "$out/made-from.sha256"
echo "win32-pictures: wrote $(cd "$out" && ls *.ico | tr '\n' ' ')"
