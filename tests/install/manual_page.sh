#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the generated manual page: it renders without a warning in groff
# and in mandoc, fits a terminal of 80 columns, is titled and named for the
# name the program is installed as, documents every option and every exit
# status that the built program has, every diagnostic that its sources can
# print, every variable its environment report shows, and the data paths of
# this build.
#
#   manual_page.sh PAGE NAME PROGRAM LOCALE_DIR ARCHIVE_PATH ALIAS_PATH_LIST CHARMAP_DIR
#                  SOURCE_DIR
#
# SOURCE_DIR holds the program's sources, from which the diagnostics are
# read.

. "$(dirname "$0")/common.sh"

page=$1 name=$2 program=$3 locale_dir=$4 archive_path=$5 alias_path_list=$6 charmap_dir=$7
source_dir=$8

warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ $? -ne 0 || -n $warnings ]]; then
    fail "groff -man -ww reports on $page:"$'\n'"$warnings"
fi

# mandoc is stricter than groff: it reports a date that it cannot parse, and
# at its style level input lines too long for other formatters.
if command -v mandoc >/dev/null; then
    warnings=$(mandoc -T lint "$page" 2>&1)
    if [[ $? -ne 0 || -n $warnings ]]; then
        fail "mandoc -T lint reports on $page:"$'\n'"$warnings"
    fi
else
    missing_tool mandoc "the page's lint and its width in mandoc"
fi

# too_wide DESCRIPTION: the rendered page on standard input has no line wider
# than 80 columns, counted in characters.
too_wide()
{
    local wide
    wide=$(col -bx | perl -CSD -ne 'chomp; printf "%d: %s\n", length, $_ if length > 80')
    if [[ -n $wide ]]; then
        fail "$1 renders lines wider than 80 columns:"$'\n'"$wide"
    fi
}
# man renders for the terminal's character set: plain ASCII or UTF-8.
for device in C C.UTF-8; do
    env -i PATH=/usr/bin:/bin HOME="$scratch" LC_ALL=$device MANWIDTH=80 man -l "$page" \
        2>/dev/null | LC_ALL=$device too_wide "man with MANWIDTH=80 in $device"
done
if command -v mandoc >/dev/null; then
    mandoc -T utf8 -O width=80 "$page" | LC_ALL=C.UTF-8 too_wide "mandoc at width 80"
fi

if grep -n '@[A-Za-z_]*@' "$page" >&2; then
    fail "$page holds placeholders that the build did not fill in"
fi

for section in NAME SYNOPSIS DESCRIPTION OPTIONS OPERANDS ENVIRONMENT FILES \
    "EXIT STATUS" DIAGNOSTICS EXAMPLES "SEE ALSO"; do
    if ! grep -qx "\\.SH \"\\?$section\"\\?" "$page"; then
        fail "no $section section"
    fi
done

# Plain text, one paragraph to a line: the lines are long enough that
# nothing is broken or hyphenated.
groff -man -Tascii -P-cbou -rLL=2000n "$page" >"$scratch/page.txt" 2>/dev/null

# section NAME: the rendered lines of one section, without its heading.
section()
{
    awk -v name="$1" '/^[A-Z]/ { inside = ($0 == name); next } inside' "$scratch/page.txt"
}

# The page is the installed program's: titled with its name, which its NAME
# and SYNOPSIS lines begin with and its examples run.
title=$(head -n 1 "$scratch/page.txt")
if [[ $title != "${name^^}(1) "* ]]; then
    fail "the page is titled '$title', not ${name^^}(1)"
fi
name_line=$(section NAME | sed 's/^ *//')
if [[ $name_line != "$name - "* ]]; then
    fail "the NAME line is '$name_line', not '$name - ...'"
fi
while IFS= read -r line; do
    if [[ $line != "$name "* ]]; then
        fail "the SYNOPSIS line '$line' does not begin with $name"
    fi
done < <(section SYNOPSIS | sed 's/^ *//' | grep -v '^$')
commands=$(section EXAMPLES | sed -n 's/^ *\$ //p')
if [[ -z $commands ]]; then
    fail "EXAMPLES shows no command lines"
fi
while IFS= read -r line; do
    if [[ " $line " != *" $name "* ]]; then
        fail "the example '\$ $line' does not run $name"
    fi
done <<<"$commands"

# Each option line of the help output ("  -a, --all-locales    Write ...")
# must be the tag of an OPTIONS entry, and the entry must repeat the help
# text.
section OPTIONS >"$scratch/options.txt"
"$program" --help >"$scratch/help.txt"
options_seen=0
while IFS= read -r line; do
    [[ $line =~ ^\ +(-[^ ].*[^ ])\ \ +([^ ].*)$ ]] || continue
    tag=${BASH_REMATCH[1]} text=${BASH_REMATCH[2]}
    options_seen=1
    entry=$(awk -v tag="$tag" '
        { line = $0; sub(/^ +/, "", line) }
        line == tag { found = 1; next }
        found && /^       [^ ]/ { exit }
        found' "$scratch/options.txt")
    if [[ -z $entry ]]; then
        fail "option '$tag' of --help has no OPTIONS entry"
    elif [[ $entry != *"$text"* ]]; then
        fail "OPTIONS entry of '$tag' does not say '$text':"$'\n'"$entry"
    fi
done <"$scratch/help.txt"
if ((options_seen == 0)); then
    fail "found no option lines in the output of --help"
fi

# Each status the program can end with is a tag of EXIT STATUS; the
# messages that go with status 1 are quoted there.
section "EXIT STATUS" >"$scratch/status.txt"
documented_status()
{
    grep -Eq "^ +$1( |\$)" "$scratch/status.txt"
}
status_cases=(
    "no operands|"
    "unknown name|no-such-name"
    "invalid option|--no-such-option"
)
for entry in "${status_cases[@]}"; do
    what=${entry%%|*}
    read -r -a args <<<"${entry#*|}"
    env -i LANG=C "$program" "${args[@]}" >/dev/null 2>&1
    status=$?
    if ! documented_status "$status"; then
        fail "$what ends with status $status, which EXIT STATUS does not list"
    fi
done
env -i LANG=C "$program" >/dev/full 2>/dev/null
status=$?
if ! documented_status "$status"; then
    fail "a write error ends with status $status, which EXIT STATUS does not list"
fi
for message in 'unknown name "' 'write error'; do
    if ! grep -qF "$message" "$scratch/status.txt"; then
        fail "EXIT STATUS does not quote the message '$message'"
    fi
done

# Every diagnostic that the sources can print is the tag of a DIAGNOSTICS
# entry (a line of its own at the tag's indent), its placeholders filled in
# with any words. The list comes from the sources themselves, so a message
# added there without an entry here fails this test.
section DIAGNOSTICS >"$scratch/diagnostics.txt"
grep -E '^       [^ ]' "$scratch/diagnostics.txt" >"$scratch/diagnostic_tags.txt"
if ! perl "$(dirname "$0")/list_diagnostics.pl" "$source_dir" >"$scratch/messages" \
    2>"$scratch/messages.err"; then
    fail "the diagnostics of $source_dir cannot all be told:"$'\n'"$(cat "$scratch/messages.err")"
elif [[ ! -s $scratch/messages ]]; then
    fail "found no diagnostics in $source_dir"
elif ! undocumented=$(perl "$(dirname "$0")/match_messages.pl" --unshown \
    "$scratch/messages" "$scratch/diagnostic_tags.txt"); then
    fail "DIAGNOSTICS has no entry for:"$'\n'"$undocumented"
fi

# What the program really prints on standard error when the environment
# names a locale that is missing (under a LOCPATH that holds none), for an
# unknown name and for a full standard output is all in the list the
# sources gave, and each category that it cannot set has an entry of its
# own.
mkdir -p "$scratch/no-locales"
provoked_cases=(
    "LANG=no_such_locale LOCPATH=$scratch/no-locales|"
    "LANG=no_such_locale LOCPATH=$scratch/no-locales|-a"
    "LANG=C|no-such-name"
)
: >"$scratch/printed_diagnostics"
for entry in "${provoked_cases[@]}"; do
    environment=${entry%%|*}
    read -r -a args <<<"${entry#*|}"
    run_as_locale "$scratch/provoked" "$program" "$environment" "${args[@]}"
    if [[ ! -s $scratch/provoked.err ]]; then
        fail "'$environment locale ${args[*]}' prints no diagnostic"
    fi
    cat "$scratch/provoked.err" >>"$scratch/printed_diagnostics"
done
(cd "$scratch" && exec env -i LANG=C "$BASH" -c 'exec -a locale "$0"' "$program") \
    >/dev/full 2>"$scratch/provoked.err"
if [[ ! -s $scratch/provoked.err ]]; then
    fail "'locale >/dev/full' prints no diagnostic"
fi
cat "$scratch/provoked.err" >>"$scratch/printed_diagnostics"
sed -i 's/^locale: //' "$scratch/printed_diagnostics"
if [[ -s $scratch/messages ]] && ! unlisted=$(perl "$(dirname "$0")/match_messages.pl" \
    --unknown "$scratch/messages" "$scratch/printed_diagnostics"); then
    fail "the program prints diagnostics that its sources did not give:"$'\n'"$unlisted"
fi
for category in $(sed -n 's/^Cannot set \([^ ]*\) to default locale.*/\1/p' \
    "$scratch/printed_diagnostics" | sort -u); do
    if ! grep -q "^       Cannot set $category to default locale" "$scratch/diagnostic_tags.txt"; then
        fail "DIAGNOSTICS has no entry for the failure to set $category"
    fi
done

# Every variable of the environment report, and the two others that the
# program reads, is an ENVIRONMENT entry.
section ENVIRONMENT >"$scratch/environment.txt"
variables=$(env -i "$program" | sed -n 's/=.*//p')
if [[ -z $variables ]]; then
    fail "the environment report names no variables"
fi
for variable in $variables LOCPATH PATH; do
    if ! grep -Eq "^ +$variable( |\$)" "$scratch/environment.txt"; then
        fail "ENVIRONMENT has no entry for $variable"
    fi
done

# FILES names what this build reads.
section FILES >"$scratch/files.txt"
IFS=: read -r -a alias_directories <<<"$alias_path_list"
files=("$archive_path" "$locale_dir/name" "$charmap_dir")
for directory in "${alias_directories[@]}"; do
    [[ -n $directory ]] && files+=("${directory%/}/locale.alias")
done
for file in "${files[@]}"; do
    if ! grep -qxF "       $file" "$scratch/files.txt"; then
        fail "FILES does not list $file"
    fi
done

finish
