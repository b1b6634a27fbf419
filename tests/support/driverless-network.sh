#!/usr/bin/env bash
# Runs a command in a network of its own, as the tests of driverless printers need it: a
# network namespace with the loopback interface alone, a system bus, avahi-daemon announcing
# on the loopback, and a private CUPS scheduler (CUPS_SERVER) with the queue "Alpha". The
# command starts the printers it announces itself (ippeveprinter). Whatever was started ends
# with the command: the namespace has process ids of its own, and its mounts go with it.
#   driverless-network.sh COMMAND [ARG...]
# Exits with 77 (the test is skipped) where no namespace can be made: it needs root.
set -euo pipefail

if [ "${_VANTREL_IN_NETWORK:-}" != 1 ]; then
    if [ "$(id -u)" -ne 0 ] || ! unshare -n -m true 2>/dev/null; then
        echo "driverless-network.sh: cannot make a network namespace here (it needs root)" >&2
        exit 77
    fi
    exec env _VANTREL_IN_NETWORK=1 unshare -n -m -p -f --propagation private -- "$0" "$@"
fi
unset _VANTREL_IN_NETWORK

dir=$(mktemp -d -t vantrel-network.XXXXXX)
# The scheduler runs its backends as lp, which must reach the jobs in its spool below.
chmod 755 "$dir"
dbus_pid=""
stop_all() {
    cups_stop || true
    avahi-daemon -k 2>/dev/null || true
    [ -z "$dbus_pid" ] || kill "$dbus_pid" 2>/dev/null || true
    rm -rf "$dir"
}
trap stop_all EXIT

ip link set lo up
ip link set lo multicast on
# The system bus and avahi keep their sockets and process ids under /run.
mount -t tmpfs tmpfs /run
mkdir -p /run/dbus /run/avahi-daemon
dbus_pid=$(dbus-daemon --system --fork --print-pid)

cat >"$dir/avahi-daemon.conf" <<CONF
[server]
host-name=vantrel-test
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
[wide-area]
enable-wide-area=no
[publish]
publish-workstation=no
CONF
avahi-daemon -D --no-drop-root --no-chroot -f "$dir/avahi-daemon.conf"

# shellcheck source=/dev/null
source "$(dirname "$0")/../../scripts/lib/cups.sh"
cups_start "$dir/cups" Alpha
export VANTREL_TEST_NETWORK=1

"$@"
