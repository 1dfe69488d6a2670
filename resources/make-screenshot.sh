#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Takes resources/screenshot.png: the main window with example data, shown on a
# virtual screen of its own, so that nothing of your desktop or your settings
# gets into the picture (or is changed). Builds nothing: build first.
#   Needs: Xvfb, ImageMagick and xwininfo (Debian: xvfb imagemagick x11-utils).
#   Usage: resources/make-screenshot.sh [BUILD_DIR]   (default ./build)
set -euo pipefail

die() { echo "make-screenshot: $*" >&2; exit 1; }

build=${1:-./build}
program=$(realpath -m "$build/app/homeflag")
out=$(realpath -m "$(dirname "$0")/screenshot.png")
[ -x "$program" ] || die "no program at $program (build first, or name the build folder)"
for tool in Xvfb import xwininfo; do
  command -v "$tool" >/dev/null || die "$tool missing (apt-get install xvfb imagemagick x11-utils)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-shot.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

# A home of its own: the program reads and writes its settings there, and its
# one-instance lock does not meet a Homeflag already running for you.
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config"
export XDG_RUNTIME_DIR="$work/run"
mkdir -p "$XDG_CONFIG_HOME/Quillsoft Software" "$XDG_RUNTIME_DIR"
chmod 0700 "$XDG_RUNTIME_DIR"
# Without a session bus the program keeps away from your secret store.
unset DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER WAYLAND_DISPLAY
export QT_QPA_PLATFORM=xcb LANG=de_DE.UTF-8

# The settings hide their texts in hex groups (see engine/Settings.h); with the
# key 0000 each character is simply "0", its two hex digits and "0".
hide() {
  local text=$1 out= i
  for ((i = 0; i < ${#text}; i++)); do
    out+=$(printf '0%02X0' "'${text:i:1}")
  done
  printf '%s0000' "$out"
}
tab=$'\t'
# Short enough to fit the boxes: server, directory, user, password, wrapper
# file, remote name, timer minutes.
ftp="ftp.anna.example${tab}htdocs${tab}web4711${tab}geheim${tab}"
ftp+="/home/anna/weiterleitung.html${tab}heim.html${tab}15${tab}"
cat >"$XDG_CONFIG_HOME/Quillsoft Software/Homeflag.conf" <<EOF
[Homeflag]
FTP=$(hide "$ftp")
Invite=0
AccessType=1
UpdateType=1
Passiv=1
EOF
chmod 0600 "$XDG_CONFIG_HOME/Quillsoft Software/Homeflag.conf"

# -displayfd: Xvfb picks a free display number and reports it once it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -dpi 96 -nolisten tcp 3>"$work/display" \
  >"$work/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
[ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=":$(head -n1 "$work/display")"

"$program" >"$work/homeflag.log" 2>&1 &
pids=("$!" "${pids[@]}") # stopped before the X server
info=
for _ in $(seq 150); do
  info=$(xwininfo -name Homeflag 2>/dev/null) && break
  info=
  sleep 0.1
done
[ -n "$info" ] || die "the window did not appear: $(cat "$work/homeflag.log")"
sleep 1 # until the window is painted

field() { sed -n "s/^ *$1: *//p" <<<"$info"; }
x=$(field 'Absolute upper-left X') y=$(field 'Absolute upper-left Y')
w=$(field 'Width') h=$(field 'Height')
import -window root -crop "${w}x${h}+${x}+${y}" +repage "$out"
echo "wrote $out (${w}x${h})"
