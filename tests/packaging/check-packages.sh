#!/usr/bin/env bash
# Makes the Debian packages of this build as "cpack -G DEB" does, checks them with lintian,
# inspects them with dpkg-deb, unpacks them and runs what they hold, then installs them into
# a scratch root and removes the program again as "apt remove" does.
#   check-packages.sh BUILD APP_ID VERSION MODULE SHIPPED
# MODULE is the CUPS module, relative to the prefix; SHIPPED is "yes" for the build that the
# packages ship (no sanitizers, a static filter), which lintian checks.
set -euo pipefail
build=$1
app=$2
version=$3
module=$4
shipped=$5
# shellcheck source=/dev/null
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d -t vantrel-packages.XXXXXX)
trap 'rm -rf "$work"' EXIT

if ! (cd "$build" && cpack -G DEB -B "$work/out") >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack -G DEB failed"
    finish
fi

arch=$(dpkg --print-architecture)
vantrel=vantrel_${version}_$arch.deb
hpglfix=hpglfix_${version}_$arch.deb
made=$(cd "$work/out" && find . -maxdepth 1 -name '*.deb' -printf '%P\n' | LC_ALL=C sort)
if [ "$made" != "$(printf '%s\n' "$hpglfix" "$vantrel")" ]; then
    fail "cpack made other packages than $vantrel and $hpglfix: ${made//$'\n'/ }"
    finish
fi

# field PACKAGE NAME: a field of the package's control file.
field() {
    dpkg-deb --field "$work/out/$1" "$2"
}

for package in vantrel hpglfix; do
    deb=${package}_${version}_$arch.deb
    [ "$(field "$deb" Package)" = "$package" ] || fail "$deb is named $(field "$deb" Package)"
    [ "$(field "$deb" Version)" = "$version" ] || fail "$deb has the version $(field "$deb" Version)"
    [ "$(field "$deb" Architecture)" = "$arch" ] || fail "$deb is for $(field "$deb" Architecture)"
    [ -n "$(field "$deb" Description)" ] || fail "$deb has no description"
    mkdir -p "$work/$package"
    dpkg-deb --extract "$work/out/$deb" "$work/$package" || fail "dpkg-deb cannot unpack $deb"
done

# The dependencies are those of the linked libraries, the CUPS module's among them, so the
# program needs Qt and CUPS, while the filter needs neither (linked statically, as in a release
# build, it needs no library at all).
depends=$(field "$vantrel" Depends)
for library in libc6 libqt6widgets6 libcups2; do
    [[ "$depends" =~ (^|, )$library( |,|$) ]] || fail "$vantrel does not depend on $library: $depends"
done
depends=$(field "$hpglfix" Depends)
[[ ! "$depends" =~ libqt|libcups ]] || fail "$hpglfix depends on Qt or CUPS: $depends"

# dpkg keeps an administrator's change to the autostart entry when the package names it.
conffiles=$(dpkg-deb --info "$work/out/$vantrel" conffiles 2>&1) || true
[ "$conffiles" = "/etc/xdg/autostart/$app.desktop" ] || fail "$vantrel declares the conffiles: $conffiles"

# The shipped filter says that it is linked statically, and names the sources of what it
# holds.
if [ "$shipped" = yes ]; then
    [[ "$(field "$hpglfix" Description)" =~ "linked statically" ]] || fail "$hpglfix does not say that it is static"
    [[ "$(field "$hpglfix" Built-Using)" =~ ^glibc\ \(=\  ]] || fail "$hpglfix names no C library in Built-Using"
fi

# The module is reached by run path: nothing for ldconfig to do, so no maintainer scripts.
for deb in "$vantrel" "$hpglfix"; do
    scripts=$(dpkg-deb --ctrl-tarfile "$work/out/$deb" | tar -t | grep -E 'inst$|rm$') || true
    [ -z "$scripts" ] || fail "$deb has maintainer scripts: ${scripts//$'\n'/ }"
done

[ "$shipped" != yes ] || expect_lintian_clean "$work/out/$vantrel" "$work/out/$hpglfix"

icons=()
for size in 16 22 24 32 48 64 128 256; do
    icons+=("usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
expect_files "$work/vantrel" usr/bin/vantrel "usr/$module" \
    "usr/share/applications/$app.desktop" "etc/xdg/autostart/$app.desktop" \
    "${icons[@]}" "usr/share/metainfo/$app.metainfo.xml" usr/share/man/man1/vantrel.1.gz \
    usr/share/doc/vantrel/copyright usr/share/doc/vantrel/changelog.gz
expect_files "$work/hpglfix" usr/bin/hpglfix usr/share/man/man1/hpglfix.1.gz \
    usr/share/doc/hpglfix/copyright usr/share/doc/hpglfix/changelog.gz \
    usr/share/lintian/overrides/hpglfix

expect_version "$work/vantrel/usr/bin/vantrel" vantrel "$version"
expect_cups_module "$work/vantrel/usr/bin/vantrel" "$work/vantrel/usr/$module"
expect_version "$work/hpglfix/usr/bin/hpglfix" hpglfix "$version"
expect_hpglfix_works "$work/hpglfix/usr/bin/hpglfix"

# Installed into an empty root (whose missing libraries dpkg is told to overlook) and removed
# without purging, the program leaves its entry to start at login, as a kept conffile, which
# a desktop then skips.
root=$work/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
in_root() {
    dpkg --root="$root" --log=/dev/null --force-depends "$@" >"$work/dpkg.log" 2>&1 || {
        cat "$work/dpkg.log" >&2
        fail "dpkg --root $* failed"
        finish
    }
}
autostart=$root/etc/xdg/autostart/$app.desktop
in_root --install "$work/out/$vantrel" "$work/out/$hpglfix"
desktop_starts "$autostart" "$root" || fail "a desktop would not start the installed $autostart"
in_root --remove vantrel
status=$(dpkg-query --admindir="$root/var/lib/dpkg" --show --showformat='${Status}' vantrel)
[ "$status" = "deinstall ok config-files" ] || fail "vantrel is '$status' after its removal"
[ ! -e "$root/usr/bin/vantrel" ] || fail "the removal left usr/bin/vantrel"
[ -f "$autostart" ] || fail "the removal took the autostart entry, which is a conffile"
! desktop_starts "$autostart" "$root" || fail "a desktop would still start $autostart"
expect_hpglfix_works "$root/usr/bin/hpglfix"

finish
