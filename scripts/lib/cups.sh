# shellcheck shell=bash
# A private CUPS scheduler with a few test printers, for the tests of the printer
# configuration. Sourced by scripts/test; cups_start DIR [PRINTER...] starts cupsd with
# everything under DIR and the test printers (or the printers named), and exports CUPS_SERVER
# (its socket) and VANTREL_TEST_CUPS=1; cups_stop ends it, also when it was stopped with
# SIGSTOP.
#
# cups_serve DIR [PRINTER...] does the same for a program that needs a scheduler of its own:
# it prints the scheduler's process id and socket on one line, then keeps it until its
# standard input ends.

_cups_pid=""
_cups_dir=""
_cups_port=""

# The test printers: ordinary names, and odd ones that CUPS accepts.
_cups_printers=(Alpha beta Gamma "Odd,Name=[1]&x" "Café")

_cups_free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$((20000 + RANDOM % 40000))
        if [ -z "$(ss -Htln "sport = :$port" 2>/dev/null)" ]; then
            echo "$port"
            return 0
        fi
    done
    return 1
}

_cups_write_config() {
    local dir=$1 port=$2
    local user group system_group
    if [ "$(id -u)" -eq 0 ]; then
        # cupsd refuses to run its filters as root; lp is the account CUPS is packaged for.
        user="lp"
        group="lp"
        system_group=root
    else
        user=$(id -un)
        group=$(id -gn)
        system_group=$group
    fi

    cat >"$dir/cups-files.conf" <<EOF
ServerRoot $dir/conf
StateDir $dir/state
CacheDir $dir/cache
RequestRoot $dir/spool
TempDir $dir/spool/tmp
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
User $user
Group $group
SystemGroup $system_group
EOF

    cat >"$dir/cupsd.conf" <<EOF
Listen $dir/cups.sock
Listen 127.0.0.1:$port
Browsing Off
BrowseLocalProtocols none
WebInterface No
LogLevel warn
DefaultAuthType None
<Location />
  Order allow,deny
  Allow all
</Location>
<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit All>
    Order deny,allow
  </Limit>
</Policy>
EOF
}

# lpstat -r exits 0 whether or not the scheduler runs; only its words tell.
_cups_answers() {
    [[ "$(lpstat -h "$1" -r 2>/dev/null)" == *"scheduler is running"* ]]
}

# _cups_wait SECONDS: until the scheduler answers on its socket and its port, or SECONDS have
# passed or it has ended.
_cups_wait() {
    local deadline=$((SECONDS + $1))
    until _cups_answers "$_cups_dir/cups.sock" && _cups_answers "127.0.0.1:$_cups_port"; do
        if ! kill -0 "$_cups_pid" 2>/dev/null || [ "$SECONDS" -ge "$deadline" ]; then
            return 1
        fi
        sleep 0.1
    done
}

_cups_fail() {
    echo "cups_start: $1" >&2
    local log
    for log in "$_cups_dir/log/cupsd.out" "$_cups_dir/log/error_log"; do
        if [ -s "$log" ]; then
            echo "--- $log" >&2
            cat "$log" >&2
        fi
    done
    cups_stop
    return 1
}

cups_start() {
    local dir=$1
    shift
    local printers=("$@")
    if [ ${#printers[@]} -eq 0 ]; then
        printers=("${_cups_printers[@]}")
    fi
    mkdir -p "$dir"
    dir=$(cd "$dir" && pwd)
    _cups_dir=$dir
    mkdir -p "$dir/conf" "$dir/state" "$dir/cache" "$dir/spool/tmp" "$dir/log"
    # A Unix socket's path holds at most 107 bytes.
    if [ "${#dir}" -gt 97 ]; then
        echo "cups_start: $dir is too long a path for the scheduler's socket" >&2
        return 1
    fi

    _cups_port=$(_cups_free_port) || {
        echo "cups_start: no free TCP port found on 127.0.0.1" >&2
        return 1
    }
    _cups_write_config "$dir" "$_cups_port"

    cupsd -f -c "$dir/cupsd.conf" -s "$dir/cups-files.conf" >"$dir/log/cupsd.out" 2>&1 &
    _cups_pid=$!
    if ! _cups_wait 10; then
        _cups_fail "the scheduler did not answer on $dir/cups.sock and 127.0.0.1:$_cups_port within 10 s"
        return 1
    fi

    local name
    for name in "${printers[@]}"; do
        # No -m: a queue without a driver is what "-m raw" made, which CUPS 2.4 deprecates.
        if ! lpadmin -h "$dir/cups.sock" -p "$name" -E -v file:/dev/null \
            >>"$dir/log/lpadmin.out" 2>&1; then
            cat "$dir/log/lpadmin.out" >&2
            _cups_fail "lpadmin could not add the printer \"$name\""
            return 1
        fi
    done

    export CUPS_SERVER="$dir/cups.sock"
    export VANTREL_TEST_CUPS=1
}

cups_stop() {
    if [ -n "$_cups_pid" ]; then
        # A stopped process keeps SIGTERM pending until it runs again.
        kill -CONT "$_cups_pid" 2>/dev/null || true
        kill "$_cups_pid" 2>/dev/null || true
        local deadline=$((SECONDS + 10))
        while kill -0 "$_cups_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
            sleep 0.1
        done
        if kill -0 "$_cups_pid" 2>/dev/null; then
            echo "cups_stop: the scheduler did not stop within 10 s; killing it" >&2
            kill -KILL "$_cups_pid" 2>/dev/null || true
        fi
        wait "$_cups_pid" 2>/dev/null || true
    fi
    _cups_pid=""
    unset VANTREL_TEST_CUPS CUPS_SERVER
}

cups_serve() {
    trap cups_stop EXIT
    cups_start "$@" || exit 1
    echo "$_cups_pid $CUPS_SERVER"
    while read -r _; do :; done
}
