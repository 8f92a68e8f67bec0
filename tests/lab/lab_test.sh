#!/usr/bin/env bash
# The lab test: simulated units in one network namespace, relvoctl in another. relvoctl discover with its default
# target (the real 255.255.255.255 broadcast, port 19191) and its default device list must find every unit, and
# each unit must then answer a logged-in request at the address it announced.
#
# Usage: lab_test.sh BUILD_DIR      (runs scripts/lab, which runs this script again inside the lab)
# Exits 77 (skipped) when network namespaces cannot be made here: not root, no `ip`, no namespaces; on a CI
# machine (CI=true) that is a failure instead.
set -euo pipefail

readonly UNITS=3
# The discovery port of the two units the sender check starts in the app namespace.
readonly LOCAL_PORT=19198

fail() {
    echo "lab test: FAILED: $*" >&2
    exit 1
}

# The checks, run by scripts/lab in the app namespace.
inside() {
    local addresses keys names json listed address key name status_help shown
    read -r -a addresses <<<"$RELVO_LAB_ADDRESSES"
    read -r -a keys <<<"$RELVO_LAB_KEYS"
    IFS='|' read -r -a names <<<"$RELVO_LAB_NAMES"
    [ ${#addresses[@]} -eq $UNITS ] || fail "the lab has ${#addresses[@]} units, not $UNITS"

    # First discovery: every unit is new to the (empty, default) list.
    json=$(relvoctl discover --json) || fail "relvoctl discover exited with $?"
    for ((i = 0; i < UNITS; i++)); do
        address=${addresses[$i]}
        key=${keys[$i]}
        name=${names[$i]}
        grep -qF "\"address\": \"$address\"" <<<"$json" || fail "discover did not find $address: $json"
        grep -qF "\"key\": \"$key\"" <<<"$json" || fail "discover did not report the key $key: $json"
        grep -qF "\"name\": \"$name\"" <<<"$json" || fail "discover did not report the name $name: $json"
    done
    [ "$(grep -cF '"result": "new"' <<<"$json")" -eq $UNITS ] || fail "not every unit was new: $json"
    echo "lab test: discover found ${addresses[*]} through 255.255.255.255"

    # The default list now holds them, marked new.
    listed=$(relvoctl list --json) || fail "relvoctl list exited with $?"
    [ "$(grep -cF '"new": true' <<<"$listed")" -eq $UNITS ] || fail "the list does not hold $UNITS new units: $listed"
    case "$listed" in *"$XDG_DATA_HOME"*) ;; *) fail "the default list is not in the lab's data folder: $listed" ;; esac

    # Second discovery: the same units, now updated, and the list does not grow.
    json=$(relvoctl discover --json) || fail "the second relvoctl discover exited with $?"
    [ "$(grep -cF '"result": "updated"' <<<"$json")" -eq $UNITS ] || fail "not every unit was updated: $json"
    listed=$(relvoctl list --json) || fail "relvoctl list exited with $?"
    [ "$(grep -cF '"address": ' <<<"$listed")" -eq $UNITS ] || fail "the list grew: $listed"

    # Each unit answers a logged-in request at the address it announced: a status query where relvoctl has one,
    # else a whole configuration download, whose device name must be the unit's.
    status_help=$(relvoctl help | grep -E '^  status ' || true)
    for ((i = 0; i < UNITS; i++)); do
        address=${addresses[$i]}
        name=${names[$i]}
        if [ -n "$status_help" ]; then
            relvoctl status "$address" -u "$RELVO_LAB_USER" -p "$RELVO_LAB_PASSWORD" >"$RELVO_LAB_DIR/status.out" 2>&1 ||
                fail "relvoctl status $address: $(cat "$RELVO_LAB_DIR/status.out")"
            grep -qF "$name" "$RELVO_LAB_DIR/status.out" || fail "status of $address does not name $name"
            echo "lab test: relvoctl status $address answered"
        else
            relvoctl download "$address" -u "$RELVO_LAB_USER" -p "$RELVO_LAB_PASSWORD" \
                -o "$RELVO_LAB_DIR/unit-$i.zbxcfg" >"$RELVO_LAB_DIR/download.out" 2>&1 ||
                fail "relvoctl download $address: $(cat "$RELVO_LAB_DIR/download.out")"
            shown=$(relvoctl show "$RELVO_LAB_DIR/unit-$i.zbxcfg") || fail "relvoctl show of $address's configuration"
            grep -qF "\"deviceName\": \"$name\"" <<<"$shown" ||
                fail "the configuration downloaded from $address is not that of $name"
            echo "lab test: relvoctl download $address answered as $name (relvoctl status is not there yet)"
        fi
    done
    check_senders
    echo "lab test: passed"
}

# A simulated unit answers discovery only from loopback senders and from the networks it is told of. Two units in
# the app namespace hear the broadcast that leaves it, sent from the namespace's lab address: the unit told of the
# lab's network answers, the other stays silent.
check_senders() {
    local network=${RELVO_LAB_APP_ADDRESS%.*}.0/24 json tries ready
    local plain_log=$RELVO_LAB_DIR/loopback-only.log told_log=$RELVO_LAB_DIR/told.log
    relvo-sim --address 127.0.0.2 --name "Loopback only" --key 1ab0000000f1 --discovery-port $LOCAL_PORT \
        >"$plain_log" 2>&1 &
    local plain_pid=$!
    relvo-sim --address 127.0.0.3 --name "Told of the lab" --key 1ab0000000f2 --discovery-port $LOCAL_PORT \
        --discovery-from "$network" >"$told_log" 2>&1 &
    local told_pid=$!
    for ((tries = 0; tries < 100; tries++)); do
        ready=$(cat "$plain_log" "$told_log" | grep -c "listening" || true)
        [ "$ready" -ge 2 ] && break
        sleep 0.1
    done
    json=$(relvoctl discover --port $LOCAL_PORT --list "$RELVO_LAB_DIR/senders.zbxData" --json) || json="exit $?"
    kill "$plain_pid" "$told_pid" 2>/dev/null || true
    wait "$plain_pid" "$told_pid" 2>/dev/null || true
    [ "$ready" -ge 2 ] || fail "the sender check's units did not start: $(cat "$plain_log" "$told_log")"
    grep -qF '"name": "Told of the lab"' <<<"$json" ||
        fail "the unit told of $network did not answer its hello: $json"
    if grep -qF '"name": "Loopback only"' <<<"$json"; then
        fail "a unit answered a hello from $RELVO_LAB_APP_ADDRESS, which is no loopback sender: $json"
    fi
    echo "lab test: a hello from $RELVO_LAB_APP_ADDRESS is answered only by the unit told of $network"
}

if [ "${1:-}" = "--inside" ]; then
    inside
    exit 0
fi

[ $# -eq 1 ] || { echo "usage: lab_test.sh BUILD_DIR" >&2; exit 2; }
here=$(cd "$(dirname "$0")" && pwd)
source "$here/../support/skip_rule.sh"
if [ "$(id -u)" -ne 0 ]; then
    skip_test "lab test" "not root (the lab needs network namespaces)"
fi
status=0
"$here/../../scripts/lab" "$1" --units $UNITS -- bash "$here/lab_test.sh" --inside ||
    status=$?
if [ $status -eq 77 ]; then
    skip_test "lab test" "no network namespaces here (see the message above)"
fi
exit $status
