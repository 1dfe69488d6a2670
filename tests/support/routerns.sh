#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Run inside "unshare -rn": makes the home network of the router tests and
# runs a program in it. The PC's end hf0 has 192.168.77.2/24, the default
# route and the multicast route; the router's end hfr, in a network
# namespace of its own, has 192.168.77.1/24 and 10.9.9.9 (an address outside
# the LAN, routed to it from the PC), and runs fakerouter.py until the
# program ends.
# Usage: routerns.sh STATE-DIR PROGRAM [ARGUMENTS...]; exit 77 when the
# namespace cannot be made.
state=$1
shift
here=$(dirname "$0")
ip link set lo up || exit 77
ip link add hf0 type veth peer name hfr 2>/dev/null || exit 77
unshare -n sh -c '
    while ! ip link show hfr >/dev/null 2>&1; do sleep 0.05; done
    ip link set lo up
    ip addr add 192.168.77.1/24 dev hfr
    ip addr add 10.9.9.9/32 dev hfr
    ip link set hfr up
    ip route add 239.0.0.0/8 dev hfr
    exec python3 "$0" --lan 192.168.77.1 --outside 10.9.9.9 --mode "$1/mode.json" \
        --log "$1/router.log" --parent "$2" >"$1/router.out" 2>&1' \
    "$here/fakerouter.py" "$state" $$ &
router=$!
while [ "$(readlink /proc/$router/ns/net)" = "$(readlink /proc/$$/ns/net)" ]; do sleep 0.05; done
ip link set hfr netns $router || exit 77
ip addr add 192.168.77.2/24 dev hf0 && ip link set hf0 up || exit 77
ip route add default via 192.168.77.1 || exit 77
ip route add 239.0.0.0/8 dev hf0 || exit 77
ip route add 10.9.9.0/24 dev hf0 || exit 77
exec "$@"
