#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the Debian 12 root that check-container.sh boots: a plain debootstrap,
# what the server package depends on (its Depends, no Recommends), logind and
# the session bus for a lingering user, and that user, "homeuser" (uid 1000).
# The package itself is installed afresh by each run of the test.
#   Usage (as root): make-container-root.sh ROOT HOMEFLAG_DEB [MIRROR]
set -eu
root=$1 deb=$2
# A root that holds a plain debootstrap already (a copy of one) is taken as it is.
[ -x "$root/usr/bin/apt-get" ] || debootstrap bookworm "$root" ${3:+"$3"}
cp "$deb" "$root/var/tmp/homeflag.deb"
inside() { systemd-nspawn -q --register=no --keep-unit -D "$root" "$@"; }
inside apt-get update
inside apt-get install -y --no-install-recommends /var/tmp/homeflag.deb dbus libpam-systemd
inside dpkg --purge homeflag
rm "$root/var/tmp/homeflag.deb"
inside apt-get clean
inside useradd --create-home --uid 1000 --shell /bin/bash homeuser
# Its user manager starts at boot, as "loginctl enable-linger homeuser" arranges.
mkdir -p "$root/var/lib/systemd/linger"
touch "$root/var/lib/systemd/linger/homeuser"
echo "made $root"
