#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the generated manual page: it renders without a warning, documents
# every option and every exit status that the built program has, every
# diagnostic that its sources can print, every variable its environment
# report shows, and the data paths of this build.
#
#   manual_page.sh PAGE PROGRAM LOCALE_DIR ARCHIVE_PATH ALIAS_PATH_LIST CHARMAP_DIR SOURCE_DIR
#
# SOURCE_DIR holds the program's sources, from which the diagnostics are
# read.

. "$(dirname "$0")/common.sh"

page=$1 program=$2 locale_dir=$3 archive_path=$4 alias_path_list=$5 charmap_dir=$6
source_dir=$7

warnings=$(groff -man -ww -z "$page" 2>&1)
if [[ $? -ne 0 || -n $warnings ]]; then
    fail "groff -man -ww reports on $page:"$'\n'"$warnings"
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
