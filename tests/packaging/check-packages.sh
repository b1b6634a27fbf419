#!/usr/bin/env bash
# Makes the Debian packages of this build as "cpack -G DEB" does, inspects them with dpkg-deb,
# unpacks them and runs what they hold.
#   check-packages.sh BUILD APP_ID VERSION MODULE (the CUPS module, relative to the prefix)
set -euo pipefail
build=$1
app=$2
version=$3
module=$4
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

icons=()
for size in 16 22 24 32 48; do
    icons+=("usr/share/icons/hicolor/${size}x${size}/apps/$app.png")
done
expect_files "$work/vantrel" usr/bin/vantrel "usr/$module" \
    "usr/share/applications/$app.desktop" "etc/xdg/autostart/$app.desktop" \
    "${icons[@]}" "usr/share/metainfo/$app.metainfo.xml" usr/share/man/man1/vantrel.1
expect_files "$work/hpglfix" usr/bin/hpglfix usr/share/man/man1/hpglfix.1

expect_version "$work/vantrel/usr/bin/vantrel" vantrel
expect_cups_module "$work/vantrel/usr/bin/vantrel" "$work/vantrel/usr/$module"
expect_version "$work/hpglfix/usr/bin/hpglfix" hpglfix
expect_hpglfix_works "$work/hpglfix/usr/bin/hpglfix"

finish
