#!/usr/bin/env bash
# The Debian package end to end: build it (scripts/package), check it with lintian, install it into this machine
# with apt, run the installed programs, read the man pages, complete in bash with the installed completion,
# validate the desktop entry and the metainfo, then purge it and check that nothing of it is left.
#
# Usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR EXPECT_DESKTOP
#   PACKAGE_BUILD_DIR is kept between runs, so later runs build only what changed; EXPECT_DESKTOP is 1 when the
#   tree has the desktop program relvo-setup (then its entry, icon, metainfo and man page must be there too).
# Exits 77 (skipped) when not root or not on a system with dpkg and apt-get (on a CI machine, CI=true, that is a
# failure instead). On such a system a missing tool is a failure: scripts/install-deps installs every one.
set -euo pipefail

readonly PACKAGE=relvo-setup
readonly SIM_ADDRESS=127.0.11.3
# What a packager names (the .test domain is reserved for tests; nothing is fetched from it).
export RELVO_MAINTAINER="Relvo Setup package test <package-test@relvo-setup.test>"
export RELVO_HOMEPAGE_URL="https://relvo-setup.test/"
export RELVO_SCREENSHOTS_URL="https://relvo-setup.test/docs/images"

fail() {
    echo "package test: FAILED: $*" >&2
    exit 1
}

[ $# -eq 3 ] || { echo "usage: package_test.sh SOURCE_DIR PACKAGE_BUILD_DIR EXPECT_DESKTOP" >&2; exit 2; }
source_dir=$(cd "$1" && pwd)
build_dir=$2
expect_desktop=$3
here=$(cd "$(dirname "$0")" && pwd)

source "$here/../support/skip_rule.sh"
if [ "$(id -u)" -ne 0 ]; then
    skip_test "package test" "not root (the test installs the package into this machine)"
fi
if ! command -v dpkg >/dev/null || ! command -v apt-get >/dev/null; then
    skip_test "package test" "no dpkg and apt-get here (not a Debian system)"
fi
for tool in cpack dpkg-buildflags dpkg-shlibdeps file help2man rsvg-convert lintian desktop-file-validate \
    appstreamcli man; do
    command -v "$tool" >/dev/null || fail "$tool is missing (bash scripts/install-deps installs it)"
done
readonly BASH_COMPLETION=/usr/share/bash-completion/bash_completion
[ -r "$BASH_COMPLETION" ] || fail "bash-completion is missing (bash scripts/install-deps installs it)"

scratch=$(mktemp -d)
installed=""
sim_pid=""
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    if [ -n "$installed" ]; then
        apt-get purge -y -qq -o DPkg::Lock::Timeout=120 "$PACKAGE" >/dev/null 2>&1 ||
            echo "package test: could not purge $PACKAGE" >&2
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

is_installed() {
    dpkg-query -W -f='${db:Status-Status}' "$PACKAGE" 2>/dev/null | grep -qx installed
}

# Build.
bash "$source_dir/scripts/package" "$build_dir" >"$scratch/package.log" 2>&1 ||
    fail "scripts/package: $(tail -n 30 "$scratch/package.log")"
deb=$(tail -n 1 "$scratch/package.log")
[ -f "$deb" ] || fail "scripts/package named no package: $(tail -n 5 "$scratch/package.log")"
echo "package test: built $deb"
dpkg-deb -f "$deb" Depends | grep -q 'libqt6core6' || fail "the computed dependencies lack Qt: $(dpkg-deb -f "$deb" Depends)"
[ "$(dpkg-deb -f "$deb" Maintainer)" = "$RELVO_MAINTAINER" ] || fail "the maintainer is $(dpkg-deb -f "$deb" Maintainer)"
[ "$(dpkg-deb -f "$deb" Homepage)" = "$RELVO_HOMEPAGE_URL" ] || fail "the homepage is $(dpkg-deb -f "$deb" Homepage)"

# lintian: no errors; a warning may stay only when docs/decisions.md says why (its tag written there in backticks).
lintian --no-tag-display-limit "$deb" >"$scratch/lintian.log" 2>&1 || true
if grep -q '^E: ' "$scratch/lintian.log"; then
    fail "lintian reports errors: $(grep '^E: ' "$scratch/lintian.log")"
fi
while read -r tag; do
    grep -qF "\`$tag\`" "$source_dir/docs/decisions.md" ||
        fail "lintian warns $tag, and docs/decisions.md does not say why it stays: $(grep "^W: .* $tag" "$scratch/lintian.log")"
done < <(sed -n 's/^W: [^ ]*: \([^ ]*\).*/\1/p' "$scratch/lintian.log" | sort -u)
echo "package test: lintian reports no errors and only documented warnings"

# Install with apt, noting first which of the package's paths the machine already has.
if is_installed; then
    echo "package test: purging $PACKAGE left installed by an earlier run"
    apt-get purge -y -qq -o DPkg::Lock::Timeout=120 "$PACKAGE" >/dev/null
fi
dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$scratch/paths"
while read -r path; do
    [ -e "$path" ] || echo "$path"
done <"$scratch/paths" >"$scratch/new-paths"
installed=1
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends -o DPkg::Lock::Timeout=120 "$deb" \
    >"$scratch/install.log" 2>&1 || fail "apt-get install: $(tail -n 20 "$scratch/install.log")"
is_installed || fail "$PACKAGE is not installed after apt-get install"
echo "package test: installed with apt"

# The installed programs.
[ "$(command -v relvoctl)" = /usr/bin/relvoctl ] || fail "relvoctl on PATH is $(command -v relvoctl), not /usr/bin/relvoctl"
/usr/bin/relvoctl --help >"$scratch/help.txt" || fail "relvoctl --help exited with $?"
grep -q '^Usage: relvoctl' "$scratch/help.txt" || fail "relvoctl --help: $(head -n 3 "$scratch/help.txt")"
/usr/bin/relvo-sim --help >/dev/null || fail "relvo-sim --help exited with $?"
if [ "$expect_desktop" = 1 ]; then
    version=$(QT_QPA_PLATFORM=offscreen /usr/bin/relvo-setup --version 2>/dev/null) ||
        fail "relvo-setup --version exited with $?"
    grep -q 'Relvo Setup' <<<"$version" || fail "relvo-setup --version said: $version"
    echo "package test: relvoctl --help and relvo-setup --version ($version) ran"
else
    [ ! -e /usr/bin/relvo-setup ] || fail "relvo-setup is installed though this tree does not build it"
    echo "package test: relvoctl --help ran (this tree has no relvo-setup yet)"
fi

# Man pages, found by name as a user asks for them, rendered without groff warnings.
pages=(relvoctl relvo-sim)
[ "$expect_desktop" = 1 ] && pages+=(relvo-setup)
for page in "${pages[@]}"; do
    MANPAGER=cat MANWIDTH=80 man --warnings "$page" >"$scratch/man.txt" 2>"$scratch/man.err" ||
        fail "man $page exited with $?: $(cat "$scratch/man.err")"
    [ ! -s "$scratch/man.err" ] || fail "man $page warns: $(cat "$scratch/man.err")"
    grep -q "^NAME" "$scratch/man.txt" && grep -qE "^ +$page +- " "$scratch/man.txt" ||
        fail "man $page shows no NAME line: $(head -n 8 "$scratch/man.txt")"
done
MANPAGER=cat MANWIDTH=80 man relvoctl 2>/dev/null | grep -qE '^ +download +HOST' || fail "man relvoctl does not list the commands"
echo "package test: man ${pages[*]} render"

# The completion, loaded on demand by bash-completion from where the package put it; a unit served by the
# installed relvo-sim and added to a list by the installed relvoctl is offered for HOST.
/usr/bin/relvo-sim --address "$SIM_ADDRESS" --no-discovery >"$scratch/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    grep -q listening "$scratch/sim.log" && break
    kill -0 "$sim_pid" 2>/dev/null || fail "relvo-sim stopped: $(cat "$scratch/sim.log")"
    sleep 0.1
done
/usr/bin/relvoctl status "$SIM_ADDRESS" -u admin -p kelpo --list "$scratch/units.list" >/dev/null ||
    fail "the installed relvoctl could not reach the installed relvo-sim at $SIM_ADDRESS"
env -i PATH="$PATH" HOME="$scratch" bash --norc --noprofile -c '
    fail() { echo "package test: FAILED: $*" >&2; exit 1; }
    source "$1" || fail "bash-completion does not load"
    __load_completion relvoctl || fail "bash-completion finds no completion for relvoctl"
    source "$2"
    expect_completion "relvoctl dow" download
    expect_completion "relvoctl new KM-PR2" KM-PR20 KM-PR20-M
    expect_completion "relvoctl status --list $3 127.0.11." "$4"
' completion-check "$BASH_COMPLETION" "$here/completion_support.sh" "$scratch/units.list" "$SIM_ADDRESS" ||
    fail "the installed completion"
echo "package test: the installed completion loads and completes commands, models and addresses"

# The desktop entry and the metainfo, with the validators of the ecosystem.
if [ "$expect_desktop" = 1 ]; then
    desktop=$(dpkg -L "$PACKAGE" | grep '^/usr/share/applications/.*\.desktop$') || fail "no desktop entry installed"
    metainfo=$(dpkg -L "$PACKAGE" | grep '^/usr/share/metainfo/.*\.metainfo\.xml$') || fail "no metainfo installed"
    desktop-file-validate "$desktop" >"$scratch/validate.log" 2>&1 || fail "desktop-file-validate: $(cat "$scratch/validate.log")"
    [ ! -s "$scratch/validate.log" ] || fail "desktop-file-validate: $(cat "$scratch/validate.log")"
    appstreamcli validate --no-net "$metainfo" >"$scratch/appstream.log" 2>&1 ||
        fail "appstreamcli validate: $(cat "$scratch/appstream.log")"
    id=$(basename "$desktop" .desktop)
    grep -qx "Exec=relvo-setup" "$desktop" || fail "the desktop entry does not start relvo-setup: $(grep ^Exec "$desktop")"
    grep -qx "Icon=$id" "$desktop" || fail "the desktop entry's icon is not $id"
    for icon in scalable/apps/$id.svg 48x48/apps/$id.png 256x256/apps/$id.png; do
        [ -s "/usr/share/icons/hicolor/$icon" ] || fail "the icon $icon is not installed"
    done
    file "/usr/share/icons/hicolor/48x48/apps/$id.png" | grep -q '48 x 48' || fail "the 48x48 icon is not 48 x 48"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metainfo does not launch $id.desktop"
    grep -q "<image>$RELVO_SCREENSHOTS_URL/[a-z-]*\.png</image>" "$metainfo" || fail "the metainfo shows no screenshot"
    grep -q '<project_license>GPL-3.0-or-later</project_license>' "$metainfo" || fail "the metainfo names no licence"
    grep -qx 'License: GPL-3.0-or-later' "/usr/share/doc/$PACKAGE/copyright" || fail "the copyright file names no licence"
    echo "package test: desktop-file-validate and appstreamcli validate pass"
fi

# Purge, and nothing of the package is left: no dpkg records, none of the paths it brought.
apt-get purge -y -qq -o DPkg::Lock::Timeout=120 "$PACKAGE" >"$scratch/purge.log" 2>&1 ||
    fail "apt-get purge: $(tail -n 20 "$scratch/purge.log")"
installed=""
! is_installed || fail "$PACKAGE is still installed after apt-get purge"
for record in /var/lib/dpkg/info/$PACKAGE.*; do
    [ ! -e "$record" ] || fail "dpkg still keeps $record"
done
left=$(while read -r path; do [ ! -e "$path" ] || echo "$path"; done <"$scratch/new-paths")
[ -z "$left" ] || fail "purging left behind: $left"
echo "package test: purged; none of its $(wc -l <"$scratch/new-paths") new paths is left"
echo "package test: passed"
