# shellcheck shell=bash
# Sourced by the test scripts. A test that cannot run here ends skipped (status 77, which ctest shows as
# "Skipped"); on a CI machine (CI=true) the same test fails instead, since there every test must run.

# True on a CI machine: CI is "true" or "1", in any case.
in_ci() {
    case "${CI:-}" in
        [Tt][Rr][Uu][Ee] | 1) return 0 ;;
        *) return 1 ;;
    esac
}

# skip_test WHO REASON...: ends the script as skipped, or as failed on a CI machine.
skip_test() {
    local who=$1
    shift
    if in_ci; then
        echo "$who: FAILED: skipped on a CI machine (CI=$CI), where every test must run: $*" >&2
        exit 1
    fi
    echo "$who: skipped: $*"
    exit 77
}

# end_test WHO STATUS: ends the script with STATUS; a program's skip (77) goes through skip_test.
end_test() {
    local who=$1 status=$2
    if [ "$status" -eq 77 ]; then
        skip_test "$who" "a program it ran could not run here (see its message above)"
    fi
    exit "$status"
}
