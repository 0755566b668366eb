#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the generated fish completion in a real fish against the built
# program: what it offers for typical command lines, that it offers every
# option of --help with the help text there, every name the program prints
# with its category, only names the program accepts, and nothing at all once
# the line holds an option after which no operand is read. NAME is the
# command that the completion is for, the name the program is installed as.
#
#   fish_completion.sh COMPLETION NAME PROGRAM
#
# Ends with status 77 (skipped) where fish is not installed, except in CI.

. "$(dirname "$0")/common.sh"

completion=$1 name=$2 program=$3

if ! fish=$(command -v fish); then
    missing_tool fish "the fish completion"
    ((failures == 0)) && exit 77  # the status that ctest counts as skipped
    finish
fi

# fish loads a command's completion on first use from its completion path,
# and only for a command that exists; the command here is the built program,
# under the name the completion is for. Home, configuration and data
# directories of the test's own keep any user's settings out, and no
# configuration file is read.
mkdir -p "$scratch/bin" "$scratch/completions" "$scratch/results"
ln -s "$(realpath "$program")" "$scratch/bin/$name"
cp "$completion" "$scratch/completions/$name.fish"

# complete_lines FILE: completes each line of FILE as a whole command line
# in one fish, and leaves what fish offers for line N, sorted, in
# $scratch/results/N, one "candidate<TAB>description" per line.
complete_lines()
{
    rm -f "$scratch"/results/*
    run_fish "$scratch/bin:/usr/bin:/bin" "$scratch/no-data" --no-config -c '
            set fish_complete_path $argv[1]
            set -l n 0
            while read -l line
                set n (math $n + 1)
                complete -C "$line" | sort >$argv[3]/$n
            end <$argv[2]' \
        "$scratch/completions" "$1" "$scratch/results" 2>"$scratch/fish.err"
    if [[ -s $scratch/fish.err ]]; then
        fail "fish reports:"$'\n'"$(cat "$scratch/fish.err")"
    fi
}

# The cases of common.sh, and one of fish's own: fish takes the quotes off
# a word, as the shell does before the program sees it. fish also offers
# names in which the typed word only appears somewhere, which is not the
# completion's doing, so every case types the start of its names.
cases=("${completion_cases[@]}" "'-a' LC_|")
for entry in "${cases[@]}"; do
    printf '%s %s\n' "$name" "${entry%%|*}"
done >"$scratch/lines"
# After "--" every word is an operand, so no option is offered.
echo "$name -- -" >>"$scratch/lines"
complete_lines "$scratch/lines"

n=0
for entry in "${cases[@]}"; do
    n=$((n + 1))
    expected=$(printf '%s\n' ${entry#*|})
    got=$(cut -f1 "$scratch/results/$n")
    if [[ $got != "$expected" ]]; then
        fail "$name ${entry%%|*}<TAB> offers [${got//$'\n'/ }], not [${expected//$'\n'/ }]"
    fi
done
n=$((n + 1))
if grep -- '^-' "$scratch/results/$n" >&2; then
    fail "$name -- -<TAB> offers options"
fi

# Options: every option of --help but -? (a glob pattern on a command line),
# each with its help text there, after a dash and nothing else. Names: every
# one that the program prints, for an empty word, each described by its
# category or as a category itself.
printf '%s -\n%s \n' "$name" "$name" >"$scratch/lines"
complete_lines "$scratch/lines"

help_options "$program" | grep -v '^-?'$'\t' | sort >"$scratch/options"
if [[ ! -s $scratch/options ]]; then
    fail "found no options in the output of --help"
elif ! cmp -s "$scratch/options" "$scratch/results/1"; then
    fail "options offered after a dash differ from those of --help:"$'\n'"$(
        diff "$scratch/options" "$scratch/results/1")"
fi

program_names "$program" >"$scratch/printed"
cut -f1 "$scratch/results/2" | sort -u >"$scratch/offered"
if [[ ! -s $scratch/printed ]]; then
    fail "the program printed no names"
fi
missing=$(comm -23 "$scratch/printed" "$scratch/offered")
if [[ -n $missing ]]; then
    fail "names the program prints but completion does not offer:"$'\n'"$missing"
fi

# Every offered name is one the program knows: with all of them as operands
# it runs to the end instead of stopping at an unknown name. With -c, the
# first line it prints for a name is the category the name belongs to.
mapfile -t names <"$scratch/offered"
if ! env -i LC_ALL=C "$program" -c "${names[@]}" >/dev/null 2>"$scratch/unknown"; then
    fail "completion offers a name the program does not know: $(cat "$scratch/unknown")"
fi
while IFS=$'\t' read -r offered_name description; do
    category=$(env -i LC_ALL=C "$program" -c "$offered_name" | head -n 1)
    if [[ $offered_name == "$category" ]]; then
        expected=category
    else
        expected="$category keyword"
    fi
    if [[ $description != "$expected" ]]; then
        fail "$offered_name is described as '$description', not '$expected'"
    fi
done <"$scratch/results/2"

# A session without XDG_DATA_DIRS, as a console or ssh login starts, looks
# for vendors' completions in fish's own data directory only, not in the
# default prefix's. The README's configuration line puts the prefix's
# directory (here a scratch one in its place) on the completion path ahead
# of fish's own directories and of the completions that fish generates from
# manual pages, where one for a command of this name may well be: one is
# planted there, and the completion loaded must still be this one.
vendor=$scratch/usr-local/share/fish/vendor_completions.d
snippets=$scratch/fish-home/config/fish/conf.d
generated=$scratch/fish-home/data/fish/generated_completions
mkdir -p "$vendor" "$snippets" "$generated"
cp "$completion" "$vendor/$name.fish"
printf 'set -p fish_complete_path %s\n' "$vendor" >"$snippets/usr-local-completions.fish"
printf 'complete -c %s -f -a GENERATED\n' "$name" >"$generated/$name.fish"
offered=$(run_fish "$scratch/bin:/usr/bin:/bin" "" -c 'complete -C "$argv[1] LC_M"' "$name" \
    2>&1 | cut -f1 | sort)
expected=$'LC_MEASUREMENT\nLC_MESSAGES\nLC_MONETARY'
if [[ $offered != "$expected" ]]; then
    fail "fish without XDG_DATA_DIRS, with the completion path set as the README says," \
        "offers for LC_M:"$'\n'"$offered"
fi

finish
