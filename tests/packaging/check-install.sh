#!/usr/bin/env bash
# Installs this build into a temporary prefix, as "cmake --install BUILD --prefix P" does, and
# checks every file that lands there with the validator of its kind.
#   check-install.sh BUILD APP_ID VERSION MODULE (the CUPS module, relative to the prefix)
set -euo pipefail
build=$1
app=$2
version=$3
module=$4
# shellcheck source=/dev/null
source "$(dirname "$0")/checks.sh"

work=$(mktemp -d -t vantrel-install.XXXXXX)
trap 'rm -rf "$work"' EXIT

# install_into PREFIX [DESTDIR]: cmake --install, quiet unless it fails.
install_into() {
    if ! DESTDIR=${2:-} cmake --install "$build" --prefix "$1" >"$work/install.log" 2>&1; then
        cat "$work/install.log" >&2
        fail "cmake --install --prefix $1 failed"
        finish
    fi
}

sizes=(16 22 24 32 48 64 128 256)
icons=()
for size in "${sizes[@]}"; do
    icons+=("share/icons/hicolor/${size}x${size}/apps/$app.png")
done
installed=(
    bin/vantrel bin/hpglfix "$module"
    "share/applications/$app.desktop"
    "${icons[@]}"
    "share/metainfo/$app.metainfo.xml"
    share/man/man1/vantrel.1.gz share/man/man1/hpglfix.1.gz
    share/doc/vantrel/copyright share/doc/vantrel/changelog.gz
    share/doc/hpglfix/copyright share/doc/hpglfix/changelog.gz
    share/lintian/overrides/hpglfix
)

prefix=$work/prefix
install_into "$prefix"
expect_files "$prefix" "${installed[@]}" "etc/xdg/autostart/$app.desktop"

for entry in "share/applications/$app.desktop" "etc/xdg/autostart/$app.desktop"; do
    expect_valid_desktop_entry "$prefix/$entry" "$prefix/bin" "$prefix/share/icons/hicolor"
done
for size in "${sizes[@]}"; do
    expect_icon "$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png" "$size"
done
for size in 64 128 256; do
    expect_icon_scaled "$prefix/share/icons/hicolor/${size}x${size}/apps/$app.png" \
        "$prefix/share/icons/hicolor/32x32/apps/$app.png"
done
expect_valid_metainfo "$prefix/share/metainfo/$app.metainfo.xml" "$prefix"
expect_clean_man_page "$prefix/share/man/man1/vantrel.1.gz"
expect_clean_man_page "$prefix/share/man/man1/hpglfix.1.gz"
expect_version "$prefix/bin/vantrel" vantrel "$version"
expect_version "$prefix/bin/hpglfix" hpglfix "$version"
expect_hpglfix_works "$prefix/bin/hpglfix"
expect_cups_module "$prefix/bin/vantrel" "$prefix/$module"

# An installation into /usr keeps its configuration in /etc, as GNU has it.
root=$work/root
install_into /usr "$root"
expect_files "$root" "${installed[@]/#/usr/}" "etc/xdg/autostart/$app.desktop"
expect_cups_module "$root/usr/bin/vantrel" "$root/usr/$module"

finish
