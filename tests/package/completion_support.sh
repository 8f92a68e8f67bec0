# Runs relvoctl's bash completion the way bash does on Tab, for the completion tests (sourced by them).

# complete_line "relvoctl new KM-PR2": the candidates bash would offer, one per line, sorted. A line ending in a
# space completes a new, empty word. The function is the one `complete -p relvoctl` names.
complete_line() {
    local line=$1 function
    function=$(complete -p relvoctl 2>/dev/null | sed -n 's/.* -F \([^ ]*\) .*/\1/p')
    [ -n "$function" ] || { echo "no completion is registered for relvoctl" >&2; return 1; }
    read -r -a COMP_WORDS <<<"$line"
    [[ $line == *' ' ]] && COMP_WORDS+=("")
    COMP_WORDS[0]=${RELVOCTL_WORD:-relvoctl}
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$line
    COMP_POINT=${#line}
    COMPREPLY=()
    "$function" relvoctl "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort
}

# expect_completion LINE CANDIDATE...: the candidates must be exactly these (in any order).
expect_completion() {
    local line=$1 got want
    shift
    got=$(complete_line "$line") || fail "completing \"$line\""
    want=$(printf '%s\n' "$@" | sed '/^$/d' | sort)
    [ "$got" = "$want" ] || fail "completing \"$line\" offered [$(echo $got)], not [$(echo $want)]"
}

# expect_completion_has LINE CANDIDATE...: the candidates must include these.
expect_completion_has() {
    local line=$1 got candidate
    shift
    got=$(complete_line "$line") || fail "completing \"$line\""
    for candidate in "$@"; do
        grep -qxF -- "$candidate" <<<"$got" || fail "completing \"$line\" did not offer $candidate: [$(echo $got)]"
    done
}
