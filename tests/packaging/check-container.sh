#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The server package on a clean Debian 12 as a home server runs it: boots a
# root made by make-container-root.sh with systemd-nspawn (its changes go to
# a temporary overlay), installs the package built from BUILD_DIR, and runs
# the user unit of a lingering user, with its sandbox, against FTP servers
# in a network namespace of the test's own: an unset-up service warns, a stop
# ends a hung request, the page goes up over IPv4 and IPv6 as the adapter's
# address changes, kill -9 is followed by a restart, an upgrade restarts and
# a removal stops it, and the user reads it all in the journal with its
# priorities.
#   Usage (as root): check-container.sh BUILD_DIR VERSION SUPPORT_DIR
# The root: $HOMEFLAG_CONTAINER_ROOT, else /var/tmp/homeflag-pkg/root.
# Exit 77 (skipped) without root rights, systemd-nspawn, that root or pyftpdlib.
set -eu
build=$1 version=$2 support=$3
root=${HOMEFLAG_CONTAINER_ROOT:-/var/tmp/homeflag-pkg/root}

skip() { echo "$*: skipped"; exit 77; }
[ "$(id -u)" -eq 0 ] || skip "not root"
for tool in systemd-nspawn nsenter ip; do
  command -v "$tool" >/dev/null || skip "$tool not found (Debian packages systemd-container, util-linux, iproute2)"
done
[ -x "$root/usr/bin/systemctl" ] && [ -d "$root/home/homeuser" ] ||
  skip "no container root at $root (tests/packaging/make-container-root.sh makes one)"
# Debian's Python, whatever else PATH names first.
python=/usr/bin/python3
"$python" -c 'import pyftpdlib' 2>/dev/null || skip "pyftpdlib not found (Debian package python3-pyftpdlib)"

work=$(mktemp -d "${TMPDIR:-/tmp}/homeflag-ct.XXXXXX")
ns=homeflag-ct-$$
boot=
cleanup() {
  [ -z "$boot" ] || { kill "$boot" 2>/dev/null; wait "$boot" 2>/dev/null || true; }
  for pid in $(cat "$work"/*.pid 2>/dev/null); do kill "$pid" 2>/dev/null || true; done
  ip netns del "$ns" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM

failed=0
fail() { echo "FAIL: $*"; failed=1; }
# until LIMIT COMMAND...: true once the command succeeds, false after LIMIT
# seconds. A limit for a hung step, not a measure.
until_true() {
  limit=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    [ "$limit" -gt 0 ] || return 1
    limit=$((limit - 1))
    sleep 1
  done
}

unset DESTDIR
"${CPACK:-cpack}" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
deb=homeflag_$version-1_$(dpkg --print-architecture).deb
[ -f "$work/out/$deb" ] || { echo "FAIL: no $deb"; exit 1; }

# The test's own network: loopback and one adapter with a documentation
# address, which the service publishes.
ip netns add "$ns"
ip -n "$ns" link set lo up
ip -n "$ns" link add hf0 type ifb
ip -n "$ns" addr add 203.0.113.5/24 dev hf0
ip -n "$ns" link set hf0 up
# background NAME COMMAND...: started in that network, its pid kept for the end.
background() {
  name=$1
  shift
  ip netns exec "$ns" "$@" >"$work/$name.out" 2>&1 &
  echo $! >"$work/$name.pid"
}
port_of() {
  until_true 30 grep -q '^PORT ' "$work/$1.out" || { cat "$work/$1.out"; exit 1; }
  sed -n 's/^PORT //p' "$work/$1.out"
}
mkdir "$work/ftp4" "$work/ftp6"
background ftp4 "$python" "$support/ftpserver.py" --home "$work/ftp4" --log "$work/ftp4.log"
background ftp6 "$python" "$support/ftpserver.py" --home "$work/ftp6" --log "$work/ftp6.log" --host ::1
# A server that takes the connection and never answers: a hung request.
background silent "$python" -c '
import socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print("PORT %d" % s.getsockname()[1], flush=True)
c, _ = s.accept()
print("ACCEPTED", flush=True)
time.sleep(600)'
ftp4=$(port_of ftp4) ftp6=$(port_of ftp6) silent=$(port_of silent)

systemd-nspawn -q -b -D "$root" --volatile=overlay --register=no --keep-unit --console=passive \
  -M "$ns" --network-namespace-path="/run/netns/$ns" --bind-ro="$work/out:/mnt/homeflag" \
  >"$work/boot.log" 2>&1 &
boot=$!
until_true 60 pgrep -P "$boot" || { cat "$work/boot.log"; echo "FAIL: no container"; exit 1; }
init=$(pgrep -P "$boot")
inside() { nsenter -t "$init" -a -r -w "$@"; }
# The user's shell as an SSH log-in would give it.
as_user() {
  inside setpriv --reuid=1000 --regid=1000 --init-groups env -i HOME=/home/homeuser USER=homeuser \
    PATH=/usr/bin:/bin XDG_RUNTIME_DIR=/run/user/1000 "$@"
}
until_true 120 inside systemctl is-system-running --wait ||
  [ "$(inside systemctl is-system-running)" = degraded ] ||
  { cat "$work/boot.log"; echo "FAIL: the container did not boot"; exit 1; }
inside dpkg -i "/mnt/homeflag/$deb" >"$work/dpkg.log" 2>&1 ||
  { cat "$work/dpkg.log"; echo "FAIL: $deb does not install on the root (made from an older package?)"; exit 1; }
until_true 60 inside systemctl is-active user@1000.service ||
  { echo "FAIL: no user manager for the lingering user"; exit 1; }
# A restart at once instead of after 30 s: what is tested is that one follows.
inside mkdir -p /home/homeuser/.config/systemd/user/homeflag.service.d
printf '[Service]\nRestartSec=1s\n' | inside tee /home/homeuser/.config/systemd/user/homeflag.service.d/test.conf >/dev/null
inside chown -R homeuser: /home/homeuser/.config
as_user systemctl --user daemon-reload
unit() { as_user systemctl --user "$@"; }
property() { unit show -p "$1" --value homeflag; }
journal() { as_user journalctl --user -u homeflag -o cat "$@"; }

# Not set up: one warning that says how, and it keeps running.
unit enable --now homeflag
warned() { journal -p 4..4 | grep -q 'homeflag config set'; }
until_true 30 warned ||
  fail "an unset service did not warn (warning priority): $(journal)"
[ "$(property ActiveState)" = active ] || fail "an unset service is $(property ActiveState)"
unit stop homeflag

set_up() {
  as_user homeflag config set server "$1" >/dev/null
  as_user homeflag config set user tester >/dev/null
  printf 'secret\n' | as_user homeflag config set password - >/dev/null
  as_user homeflag config set wrapper /usr/share/homeflag/Musterdateien/ip.txt >/dev/null
  as_user homeflag config set remote-name ip.txt >/dev/null
  as_user homeflag config set access dialin >/dev/null
  as_user homeflag config set update dialin >/dev/null
  as_user homeflag config set passive 1 >/dev/null
  as_user homeflag config set active 1 >/dev/null
}
page_says() { grep -qx "$2" "$work/$1/ip.txt"; }

# A stop while the server does not answer ends the request at once: the
# stop succeeds, without the stop timeout's SIGKILL.
set_up "127.0.0.1:$silent"
unit start homeflag
until_true 60 grep -q ACCEPTED "$work/silent.out" || fail "the service never connected"
unit stop homeflag
[ "$(property Result)" = success ] || fail "stop during a hung request: Result=$(property Result)"

# Over IPv4, again on the adapter's change (netlink), and after kill -9.
set_up "ftp://127.0.0.1:$ftp4"
unit start homeflag
until_true 60 page_says ftp4 203.0.113.5 || fail "no page over IPv4: $(journal -n 20)"
# Another network, not a second address in the same one: deleting a
# network's first address takes the others of it along.
ip -n "$ns" addr add 198.51.100.6/24 dev hf0
ip -n "$ns" addr del 203.0.113.5/24 dev hf0
until_true 60 page_says ftp4 198.51.100.6 || fail "no page after the address changed: $(journal -n 20)"
first=$(property MainPID)
inside kill -9 "$first"
restarted() { [ "$(property NRestarts)" = 1 ] && [ "$(property ActiveState)" = active ]; }
until_true 60 restarted ||
  fail "no restart after kill -9: $(unit status homeflag)"
[ "$(property MainPID)" != "$first" ] || fail "kill -9: still process $first"

# Over IPv6: another server gets the page at the start.
unit stop homeflag
set_up "ftp://[::1]:$ftp6"
unit start homeflag
until_true 60 page_says ftp6 198.51.100.6 || fail "no page over IPv6: $(journal -n 20)"

# The package's own scripts: a reinstall (as an upgrade) restarts the
# running service, a removal stops it, so a removed program uploads no more.
before=$(property MainPID)
inside dpkg -i "/mnt/homeflag/$deb" >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "reinstall"; }
[ "$(property ActiveState)" = active ] && [ "$(property MainPID)" != "$before" ] ||
  fail "an upgrade did not restart the service: $(property ActiveState), process $(property MainPID)"
inside dpkg -r homeflag >"$work/dpkg.log" 2>&1 || { cat "$work/dpkg.log"; fail "removal"; }
[ "$(property ActiveState)" = inactive ] || fail "the service runs on after a removal: $(property ActiveState)"

# The user's own journal: uploads as information, the missing settings as a
# warning; status shows the unit's last lines.
journal -p 6..6 | grep -q 198.51.100.6 || fail "no upload at information priority: $(journal)"
unit status homeflag >"$work/status" 2>&1 || true
grep -q 'homeflag.service' "$work/status" || fail "systemctl --user status: $(cat "$work/status")"

[ "$failed" -eq 0 ] && echo "the server package runs as a lingering user's sandboxed service"
exit "$failed"
