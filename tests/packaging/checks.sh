# shellcheck shell=bash
# What the checks of the installation and of the packages share: a failure counter, and the
# checks that an installed tree (a prefix, or an unpacked package) passes.

failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# expect_files ROOT FILE...: ROOT holds exactly these files, given relative to ROOT.
expect_files() {
    local root=$1
    shift
    local listing
    listing=$(cd "$root" && find . \( -type f -o -type l \) -printf '%P\n' | LC_ALL=C sort)
    if ! diff -u --label expected --label "$root" \
        <(printf '%s\n' "$@" | LC_ALL=C sort) <(printf '%s\n' "$listing") >&2; then
        fail "$root holds other files than expected"
    fi
}

# expect_hpglfix_works PROGRAM: the filter breaks a list of 1001 commas at the 1000th.
expect_hpglfix_works() {
    local out
    if ! out=$(printf 'PD%s;' "$(seq -s, 1 1002)" | "$1"); then
        fail "$1 failed on a long list"
    elif [ "$out" != "PD$(seq -s, 1 1000)PUPD1001,1002;" ]; then
        fail "$1 did not break the list after its 1000th comma"
    fi
}

# expect_version PROGRAM NAME VERSION: PROGRAM --version answers "NAME VERSION" without a
# display.
expect_version() {
    local out
    if ! out=$(env -u DISPLAY -u WAYLAND_DISPLAY "$1" --version 2>&1); then
        fail "$1 --version failed: $out"
    elif [ "$out" != "$2 $3" ]; then
        fail "$1 --version answered '$out', not '$2 $3'"
    fi
}

# expect_valid_desktop_entry FILE BINDIR ICONDIR: desktop-file-validate has nothing to say,
# and the program and the icon it names are installed.
expect_valid_desktop_entry() {
    local entry=$1 bindir=$2 icondir=$3 out exec icon
    if ! out=$(desktop-file-validate "$entry" 2>&1) || [ -n "$out" ]; then
        fail "desktop-file-validate $entry: $out"
    fi
    exec=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$entry")
    [ -x "$bindir/$exec" ] || fail "$entry starts '$exec', which is not in $bindir"
    icon=$(sed -n 's/^Icon=//p' "$entry")
    [ -n "$(find "$icondir" -name "$icon.png")" ] || fail "$entry shows the icon '$icon', which is not in $icondir"
}

# expect_icon FILE SIZE: a PNG picture SIZE pixels square.
expect_icon() {
    local found
    found=$(identify -format '%m %w %h' "$1" 2>&1) || true
    [ "$found" = "PNG $2 $2" ] || fail "$1 is not a $2 x $2 PNG picture: $found"
}

# expect_icon_scaled FILE SOURCE: the icon FILE is the icon SOURCE with each of its pixels
# made a square of pixels, so that it stays as crisp as the source.
expect_icon_scaled() {
    local size differ
    size=$(identify -format '%w' "$1")
    differ=$(convert "$2" -sample "${size}x$size" png:- | compare -metric AE - "$1" null: 2>&1) || true
    [ "$differ" = 0 ] || fail "$1 is not $2 scaled by whole steps: $differ pixels differ"
}

# expect_clean_man_page FILE: a manual page compressed as Debian wants it (gzip -9n: the best
# compression, no name or time stamp), which groff formats without a single warning.
expect_clean_man_page() {
    local out header
    header=$(od -An -tx1 -N10 "$1" | tr -d ' \n')
    [[ "$header" =~ ^1f8b0800000000000203$ ]] || fail "$1 is not compressed by gzip -9n: $header"
    if ! out=$(zcat "$1" | groff -man -ww -z 2>&1) || [ -n "$out" ]; then
        fail "groff -man -ww $1: $out"
    fi
}

# expect_valid_metainfo FILE TREE: appstreamcli finds no fault in the file, nor in the tree it
# was installed into (its desktop entry must be there).
expect_valid_metainfo() {
    local out
    if ! out=$(appstreamcli validate --no-net --strict "$1" 2>&1); then
        fail "appstreamcli validate $1: $out"
    fi
    if ! out=$(appstreamcli validate-tree --no-net --strict "$2" 2>&1); then
        fail "appstreamcli validate-tree $2: $out"
    fi
}

# expect_cups_module PROGRAM MODULE: the program leaves libcups to the module, which it finds
# through its run path wherever the tree was installed, and whose libraries are all there.
expect_cups_module() {
    local program=$1 module=$2 runpath found
    if readelf -d "$program" | grep -q 'NEEDED.*libcups'; then
        fail "$program links libcups itself"
    fi
    if ! readelf -d "$module" | grep -q 'NEEDED.*libcups'; then
        fail "$module does not link libcups"
    fi
    runpath=$(readelf -d "$program" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]$/\1/p')
    found=$(realpath -m "${runpath//\$ORIGIN/$(dirname "$program")}/$(basename "$module")")
    [ "$found" = "$(realpath "$module")" ] || fail "$program looks for its module at $found, not $module"
    if ldd "$module" | grep -q 'not found'; then
        fail "$module misses libraries: $(ldd "$module" | grep 'not found')"
    fi
}

# desktop_starts ENTRY ROOT: a desktop would start the entry in the tree ROOT: it is not
# hidden, and the program its TryExec names is there, looked up as the desktop looks it up
# (a name alone in the usual PATH).
desktop_starts() {
    local entry=$1 root=$2 program folder
    ! grep -qx 'Hidden=true' "$entry" || return 1
    program=$(sed -n 's/^TryExec=//p' "$entry")
    [ -n "$program" ] || return 0
    if [[ "$program" == /* ]]; then
        [ -x "$root$program" ]
        return
    fi
    for folder in usr/local/bin usr/bin bin; do
        [ -x "$root/$folder/$program" ] && return 0
    done
    return 1
}

# expect_lintian_clean DEB...: Debian's package checker, at its strictest, finds no error and
# no warning, and each override that the packages carry has its reason written above it.
expect_lintian_clean() {
    local out status=0 overrides unexplained
    out=$(lintian --allow-root --fail-on error,warning -I -E --pedantic "$@" 2>&1) || status=$?
    if [ "$status" -eq 2 ]; then
        fail "lintian reports: $(grep -E '^[EW]: ' <<<"$out")"
    elif [ "$status" -ne 0 ]; then
        fail "lintian failed: $out"
    fi
    for deb in "$@"; do
        overrides=$(dpkg-deb --fsys-tarfile "$deb" | tar -x -O --wildcards './usr/share/lintian/overrides/*' 2>/dev/null) || true
        unexplained=$(awk '/^#/ { reason = 1; next } /^[[:space:]]*$/ { reason = 0; next } !reason' <<<"$overrides")
        [ -z "$unexplained" ] || fail "$deb overrides lintian without a reason: $unexplained"
    done
}

# finish: the closing line, and the exit code that tells ctest.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed" >&2
        exit 1
    fi
    echo "all checks passed"
}
