#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Validates the launcher or the AppStream data with the tool meant for it.
#   Usage: validate.sh desktop|metainfo FILE
# Exit 77 (skipped) when the tool is not installed.
set -eu
kind=$1 file=$2
case "$kind" in
  desktop) tool=desktop-file-validate package=desktop-file-utils ;;
  metainfo) tool=appstreamcli package=appstream ;;
  *) echo "usage: $0 desktop|metainfo FILE" >&2; exit 2 ;;
esac
if ! command -v "$tool" >/dev/null; then
  echo "$tool not found (Debian package $package): skipped"
  exit 77
fi
if [ "$kind" = metainfo ]; then
  # Fails on errors and warnings; --no-net keeps the test off the network.
  exec appstreamcli validate --no-net "$file"
fi
# desktop-file-validate fails on errors only; a warning fails here too.
# Hints pass (two main categories are intended).
out=$(desktop-file-validate "$file") || { echo "$out"; exit 1; }
[ -n "$out" ] && echo "$out"
if printf '%s\n' "$out" | grep -q -e 'error:' -e 'warning:'; then
  exit 1
fi
exit 0
