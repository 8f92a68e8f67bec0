#!/usr/bin/env bash
# relvoctl's bash completion as built: commands, options, model names, files and folders, and the unit addresses
# of the device list, which it asks of `relvoctl list --json` (the default list, or the one of --list).
#
# Usage: completion_test.sh COMPLETION_FILE RELVOCTL RELVO_SIM
# Simulated units on 127.0.11.1 and 127.0.11.2 (TCP 13131, no discovery) put themselves into the lists by
# answering `relvoctl status`.
set -euo pipefail

fail() {
    echo "completion test: FAILED: $*" >&2
    exit 1
}

[ $# -eq 3 ] || { echo "usage: completion_test.sh COMPLETION_FILE RELVOCTL RELVO_SIM" >&2; exit 2; }
completion_file=$(realpath "$1")
relvoctl=$(realpath "$2")
relvo_sim=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=completion_support.sh
source "$here/completion_support.sh"

scratch=$(mktemp -d)
sim_pid=
cleanup() {
    if [ -n "$sim_pid" ]; then
        kill "$sim_pid" 2>/dev/null || true
        wait "$sim_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

# With bash-completion's helpers when the machine has them, as in an interactive shell; the script also works
# without them.
if [ -r /usr/share/bash-completion/bash_completion ]; then
    # shellcheck disable=SC1091
    source /usr/share/bash-completion/bash_completion
fi
# shellcheck disable=SC1090
source "$completion_file"
export PATH="$(dirname "$relvoctl"):$PATH"
export XDG_DATA_HOME=$scratch/data
cd "$scratch"

# Commands and the options before them.
expect_completion "relvoctl dow" download
expect_completion "relvoctl re" reboot reset-energy
expect_completion_has "relvoctl " new show convert list discover download upload reboot status on off cycle \
    reset-energy backup diff apply drift help
expect_completion "relvoctl --tr" --trace
expect_completion "relvoctl --trace run.trace st" status
echo "completion test: commands"

# Models of the catalogue, exactly as units spell them.
expect_completion "relvoctl new KM-PR2" KM-PR20 KM-PR20-M
expect_completion "relvoctl new zBX-t" zBX-t20
[ "$(complete_line "relvoctl new " | wc -l)" -eq 16 ] || fail "relvoctl new does not offer the 16 models"
echo "completion test: models"

# Options of each command, and of its other form ("status --all").
expect_completion "relvoctl new KM-PR15 -" -o --help
expect_completion "relvoctl status 127.0.11.1 --w" --watch
expect_completion "relvoctl status --all --p" --parallel --password-file --prometheus
expect_completion "relvoctl status --all " # no unit after --all
expect_completion "relvoctl on 127.0.11.1 --outlets 1,2 --w" --wait
expect_completion "relvoctl upload unit.zbxcfg 127.0.11.1 --sections " all
expect_completion "relvoctl status 127.0.11.1 -u " # a user name is not guessed
expect_completion "relvoctl backup dir --pa" --parallel --password-file
expect_completion "relvoctl --ver" --verbose --version
expect_completion "relvoctl apply lab.zbxcfg --d" --dry-run
expect_completion "relvoctl apply lab.zbxcfg --sections " all
expect_completion "relvoctl apply lab.zbxcfg --al" --all --allow-address
expect_completion "relvoctl drift backups --a" --all
echo "completion test: options"

# Files and folders.
mkdir -p "$scratch/backups"
touch "$scratch/lab.zbxcfg"
expect_completion_has "relvoctl show " lab.zbxcfg
expect_completion_has "relvoctl new KM-PR15 -o " lab.zbxcfg
expect_completion_has "relvoctl --trace " lab.zbxcfg
expect_completion_has "relvoctl get " lab.zbxcfg
expect_completion_has "relvoctl download 127.0.11.1 --password-file " lab.zbxcfg
expect_completion "relvoctl set lab.zbxcfg --" --add --delete --help
expect_completion_has "relvoctl set lab.zbxcfg device.deviceName=Lab -o " lab.zbxcfg
expect_completion "relvoctl backup ba" backups
expect_completion_has "relvoctl apply " lab.zbxcfg
expect_completion "relvoctl drift ba" backups
complete_line "relvoctl backup " | grep -qxF lab.zbxcfg && fail "backup offers a file where it needs a folder"
echo "completion test: files and folders"

# Unit addresses of the device list.
"$relvo_sim" --address 127.0.11.1 --no-discovery --unit --address 127.0.11.2 --no-discovery \
    >"$scratch/sim.log" 2>&1 &
sim_pid=$!
for _ in $(seq 100); do
    [ "$(grep -c listening "$scratch/sim.log" || true)" -ge 2 ] && break
    kill -0 "$sim_pid" 2>/dev/null || fail "relvo-sim stopped: $(cat "$scratch/sim.log")"
    sleep 0.1
done
[ "$(grep -c listening "$scratch/sim.log" || true)" -ge 2 ] || fail "relvo-sim did not start: $(cat "$scratch/sim.log")"

expect_completion "relvoctl status 127.0.11." # the default list does not exist yet
[ ! -e "$XDG_DATA_HOME" ] || fail "completing created $(find "$XDG_DATA_HOME")"
"$relvoctl" status 127.0.11.1 -u admin -p kelpo >/dev/null || fail "relvoctl status 127.0.11.1"
"$relvoctl" status 127.0.11.2 -u admin -p kelpo --list "$scratch/other.list" >/dev/null ||
    fail "relvoctl status 127.0.11.2 --list"
expect_completion "relvoctl status 127.0.11." 127.0.11.1
expect_completion "relvoctl reboot " 127.0.11.1
expect_completion "relvoctl status --list $scratch/other.list 127." 127.0.11.2
expect_completion "relvoctl download --list other.list " 127.0.11.2
expect_completion_has "relvoctl diff lab.zbxcfg " 127.0.11.1 lab.zbxcfg
expect_completion "relvoctl upload lab.zbxcfg 127" 127.0.11.1
expect_completion "relvoctl upload lab.zbxcfg 127.0.11.1 127" # upload takes one unit
expect_completion "relvoctl apply lab.zbxcfg --sections Time 127" 127.0.11.1
expect_completion "relvoctl apply lab.zbxcfg 127.0.11.2 127.0.11.1 127" 127.0.11.1 # every HOST of several
expect_completion "relvoctl drift backups 127" 127.0.11.1
# bash splits "--list=FILE" into "--list", "=" and "FILE"; complete_line splits at spaces, so they stand apart.
expect_completion "relvoctl status --list = other.list 127." 127.0.11.2
expect_completion_has "relvoctl status --list = " other.list
expect_completion_has "relvoctl status --list =" other.list
expect_completion_has "relvoctl --trace = " lab.zbxcfg
expect_completion "relvoctl status --list missing.list 127" # no list, no addresses, and none made
[ ! -e missing.list ] || fail "completing with --list missing.list created that file"
RELVOCTL_WORD=$relvoctl expect_completion "relvoctl reboot 1" 127.0.11.1 # relvoctl typed with its folder
echo "completion test: unit addresses"
echo "completion test: passed"
