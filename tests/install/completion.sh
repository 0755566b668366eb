#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the generated bash completion against the built program: what it
# offers for typical prefixes, that it offers every option of --help and
# every name the program prints, and that every name it offers is one the
# program accepts. NAME is the command that the completion is for, the name
# the program is installed as.
#
#   completion.sh COMPLETION NAME PROGRAM

. "$(dirname "$0")/common.sh"

completion=$1 name=$2 program=$3

if ! . "$completion"; then
    fail "$completion does not load"
    finish
fi
# Its function is named after the command, so that it cannot take the place
# of another command's.
registration=$(complete -p "$name" 2>/dev/null)
if [[ $registration != "complete -F _$name $name" ]]; then
    fail "loading $completion registers '$registration', not the function _$name for $name"
    finish
fi

# offers WORD...: what completing the last word of "NAME WORD..." offers,
# sorted, one per line.
offers()
{
    COMP_WORDS=("$name" "$@")
    COMP_CWORD=$#
    COMP_LINE="${COMP_WORDS[*]}"
    COMP_POINT=${#COMP_LINE}
    COMPREPLY=()
    "_$name" "$name" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
    ((${#COMPREPLY[@]} == 0)) || printf '%s\n' "${COMPREPLY[@]}" | sort
}

# The cases of common.sh, and two of bash's own: it offers nothing for a
# word in the wrong case, nor for a dash after "--".
cases=("${completion_cases[@]}" "lc_|" "-- -|")
for entry in "${cases[@]}"; do
    read -r -a words <<<"${entry%%|*}"
    expected=$(printf '%s\n' ${entry#*|})
    got=$(offers "${words[@]}")
    if [[ $got != "$expected" ]]; then
        fail "$name ${words[*]}<TAB> offers [${got//$'\n'/ }], not [${expected//$'\n'/ }]"
    fi
done

# A word after the cursor counts too: an -a typed later still means that no
# operand is read.
COMP_WORDS=("$name" LC_T -a)
COMP_CWORD=1
COMPREPLY=()
"_$name" "$name" LC_T "$name"
if ((${#COMPREPLY[@]} != 0)); then
    fail "$name LC_T<TAB> -a offers [${COMPREPLY[*]}], not nothing"
fi

# Every option of --help but -? (a glob pattern on a command line) is
# offered after a dash, and nothing else.
expected=$("$program" --help | grep -Eo -- '(^|[ ,])--?[A-Za-z][-A-Za-z]*' |
    sed 's/^[ ,]*//' | sort -u)
got=$(offers - | sort -u)
if [[ -z $expected ]]; then
    fail "found no options in the output of --help"
elif [[ $got != "$expected" ]]; then
    fail "options offered after a dash differ from those of --help:"$'\n'"$(diff <(echo "$expected") <(echo "$got"))"
fi

# Every name the program prints with -k, and every category of its
# environment report, is offered for an empty word.
offers "" >"$scratch/offered"
program_names "$program" >"$scratch/printed"
if [[ ! -s $scratch/printed ]]; then
    fail "the program printed no names"
fi
missing=$(comm -23 "$scratch/printed" <(sort -u "$scratch/offered"))
if [[ -n $missing ]]; then
    fail "names the program prints but completion does not offer:"$'\n'"$missing"
fi

# Every offered name is one the program knows: with all of them as
# operands it runs to the end instead of stopping at an unknown name.
mapfile -t names <"$scratch/offered"
if ! env -i LC_ALL=C "$program" -c "${names[@]}" >/dev/null 2>"$scratch/unknown"; then
    fail "completion offers a name the program does not know: $(cat "$scratch/unknown")"
fi

finish
