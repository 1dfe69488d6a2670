#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the build into a temporary folder and lets systemd check the user
# unit there, where its ExecStart= names a program that exists.
#   Usage: check-unit.sh BUILD_DIR
# Exit 77 (skipped) when systemd-analyze is not installed.
set -eu
build=$1

if ! command -v systemd-analyze >/dev/null; then
  echo "systemd-analyze not found (Debian package systemd): skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-unit.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM
prefix=$work/prefix
unset DESTDIR
"${CMAKE:-cmake}" --install "$build" --prefix "$prefix" >/dev/null
unit=$prefix/lib/systemd/user/homeflag.service

# A user manager's view without the user's own: the specifiers %t and %E
# resolve in these folders, and no unit of the user's is loaded.
mkdir -m 700 "$work/runtime" "$work/config"
# verify fails only on errors; an unknown key or a value it cannot parse is
# merely reported, and so fails here too. Its Documentation=man:homeflag(1)
# must name the installed manual page.
out=$(XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config MANPATH=$prefix/share/man \
        systemd-analyze --user verify "$unit" 2>&1) || { echo "$out"; exit 1; }
if printf '%s\n' "$out" | grep -q 'homeflag'; then
  echo "$out"
  exit 1
fi
echo "unit verified"

# The sandbox the README describes, as systemd rates it: the system strict,
# the home folder read-only (the unit's own folders excepted), no
# capabilities, no devices, and no worse an exposure than these settings give
# (1.9 of 10 for a user service; the network it needs and the settings that
# stop it in a container count against it).
out=$(XDG_RUNTIME_DIR=$work/runtime XDG_CONFIG_HOME=$work/config \
        systemd-analyze security --user --offline=true --threshold=19 "$unit" 2>&1) ||
  { echo "$out"; echo "FAIL: exposure above 1.9"; exit 1; }
for line in 'ProtectHome=.*has read-only access to home' '✓ ProtectSystem=.*strict read-only' \
            '✓ PrivateTmp=' '✓ NoNewPrivileges=' '✓ RestrictAddressFamilies=~AF_PACKET' \
            '✓ CapabilityBoundingSet=~CAP_SYS_ADMIN' '✓ PrivateDevices=' \
            '✓ SystemCallFilter=~@privileged'; do
  printf '%s\n' "$out" | grep -q "$line" ||
    { echo "$out"; echo "FAIL: not as described: $line"; exit 1; }
done
printf '%s\n' "$out" | grep 'Overall exposure'
