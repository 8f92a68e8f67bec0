#!/usr/bin/env bash
# The window in the network lab: the unchanged relvo-setup, started in the app namespace on a private X server,
# runs File > Discover from the keyboard; the real 255.255.255.255 broadcast must find every simulated unit, the
# window's device list must show them (read through the accessibility tree), and its list file must hold them as
# new units.
#
# Usage: window_lab_test.sh BUILD_DIR      (runs scripts/lab, which runs this script again inside the lab)
# Exits 77 (skipped) when network namespaces cannot be made here or a tool the driver needs is missing; on a CI
# machine (CI=true) that is a failure instead.
set -euo pipefail

readonly UNITS=3
here=$(cd "$(dirname "$0")" && pwd)

fail() {
    echo "window lab test: FAILED: $*" >&2
    exit 1
}

inside() {
    local status=0 listed name
    /usr/bin/python3 "$here/window_driver.py" || status=$?
    [ $status -eq 0 ] || exit $status
    listed=$(relvoctl list --json) || fail "relvoctl list exited with $?"
    IFS='|' read -r -a names <<<"$RELVO_LAB_NAMES"
    for name in "${names[@]}"; do
        grep -qF "\"name\": \"$name\"" <<<"$listed" || fail "the window's list file lacks $name: $listed"
    done
    [ "$(grep -cF '"new": true' <<<"$listed")" -eq $UNITS ] || fail "not every unit is marked new: $listed"
    echo "window lab test: the window found and listed ${names[*]}"
}

if [ "${1:-}" = "--inside" ]; then
    inside
    exit 0
fi
build_dir=${1:?usage: window_lab_test.sh BUILD_DIR}
[ -x "$build_dir/src/app/relvo-setup" ] || fail "$build_dir/src/app/relvo-setup is missing: build it first"
source "$here/../support/skip_rule.sh"
status=0
bash "$here/../../scripts/lab" "$build_dir" --units $UNITS -- bash "$here/window_lab_test.sh" --inside || status=$?
end_test "window lab test" $status
