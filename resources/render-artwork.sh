#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Regenerates every PNG in resources/ from its SVG source; run it after editing
# an SVG and commit the PNGs (the build only uses the committed PNGs).
#   Needs: rsvg-convert and the DejaVu fonts (Debian: librsvg2-bin
#   fonts-dejavu-core); optipng, if installed, makes the files smaller.
#   Usage: resources/render-artwork.sh   (from any directory)
set -euo pipefail
cd "$(dirname "$0")"

command -v rsvg-convert >/dev/null || { echo "rsvg-convert missing (apt-get install librsvg2-bin)" >&2; exit 1; }

# render SVG OUT WIDTH HEIGHT
render() {
  rsvg-convert --width "$3" --height "$4" --output "$2" "$1"
  if command -v optipng >/dev/null; then optipng -quiet -o7 -strip all "$2"; fi
  echo "$2"
}

# Program icon: 16 px has its own pixel-grid drawing, the rest scale the main one.
icon=icons/hicolor/scalable/apps/homeflag.svg
for n in 16 32 48 64 128 256; do
  src=$icon
  [ "$n" = 16 ] && src=icons/homeflag-16.svg
  mkdir -p "icons/hicolor/${n}x${n}/apps"
  render "$src" "icons/hicolor/${n}x${n}/apps/homeflag.png" "$n" "$n"
done

# State icons, 32 px and 64 px for HiDPI.
for s in inactive active updating; do
  render "state/state-$s.svg" "state/state-$s.png" 32 32
  render "state/state-$s.svg" "state/state-$s@2x.png" 64 64
done

# Pictures at their size in the window and twice that.
while read -r name w h; do
  render "images/$name.svg" "images/$name.png" "$w" "$h"
  render "images/$name.svg" "images/$name@2x.png" $((w * 2)) $((h * 2))
done <<'LIST'
banner-maker 129 29
logo-magazine 52 17
side 129 373
LIST
