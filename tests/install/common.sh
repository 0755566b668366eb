# SPDX-License-Identifier: MIT
# Shared by the install tests: a scratch directory of the test's own, removed
# when the test ends, and checks that say what differed instead of stopping
# at the first one.

set -u
export LC_ALL=C

scratch=$(mktemp -d "${TMPDIR:-/tmp}/locale-install-test.XXXXXX") || exit 1
trap 'rm -rf "$scratch"' EXIT
failures=0

fail()
{
    printf 'FAIL: %s\n' "$*" >&2
    failures=$((failures + 1))
}

# Ends the test: status 1 when any check failed.
finish()
{
    if ((failures != 0)); then
        printf '%d check(s) failed\n' "$failures" >&2
        exit 1
    fi
    exit 0
}

# expect_same_file DESCRIPTION EXPECTED ACTUAL
expect_same_file()
{
    if ! cmp -s "$2" "$3"; then
        fail "$1"
        diff -u "$2" "$3" | head -n 40 >&2
    fi
}

# run_as_locale RESULT PROGRAM ENVIRONMENT ARGS...: runs PROGRAM under the
# name "locale", with ENVIRONMENT (space-separated NAME=VALUE words) as its
# whole environment, and leaves its output in RESULT.out and RESULT.err and
# its exit status in RESULT.status. Messages carry the program's name, so
# running every binary under the same name makes them comparable.
run_as_locale()
{
    local result=$1 program=$2 environment=$3
    shift 3
    # shellcheck disable=SC2086 # the environment is split into its words
    (cd "$scratch" && exec env -i $environment \
        "$BASH" -c 'exec -a locale "$0" "$@"' "$program" "$@") \
        >"$result.out" 2>"$result.err"
    echo $? >"$result.status"
}

# program_names PROGRAM: every operand name that PROGRAM shows, sorted, one
# per line: the categories of its environment report and the keywords that
# -k prints for them.
program_names()
{
    local program=$1 categories
    categories=$(env -i "$program" | sed -n 's/^\(LC_[A-Z]*\)=.*/\1/p' | grep -vx LC_ALL)
    {
        printf '%s\n' $categories
        # shellcheck disable=SC2086 # one operand per category
        env -i LC_ALL=C "$program" -k $categories | sed -n 's/=.*//p'
    } | sort -u
}

# help_options PROGRAM: every option of PROGRAM's --help with its help text,
# one per line as OPTION, a tab and the text; "-a, --all-locales  Write..."
# gives a line for -a and one for --all-locales. A text that --help wraps
# onto further lines is joined back into one.
help_options()
{
    env -i LC_ALL=C "$1" --help | awk '
        function flush(   n, i, tags) {
            n = split(tag, tags, ", ")
            for (i = 1; i <= n; ++i)
                printf "%s\t%s\n", tags[i], text
            tag = ""
        }
        /^ +-[^ ]/ {
            if (tag != "")
                flush()
            line = $0
            sub(/^ +/, "", line)
            # The tag ends where two blanks begin; a tag too wide for its
            # column has its text on the lines that follow.
            if (match(line, /   */)) {
                tag = substr(line, 1, RSTART - 1)
                text = substr(line, RSTART + RLENGTH)
            } else {
                tag = line
                text = ""
            }
            next
        }
        tag != "" && /^        +[^ -]/ {
            line = $0
            sub(/^ +/, "", line)
            text = text == "" ? line : text " " line
            next
        }
        tag != "" { flush() }
        END { if (tag != "") flush() }'
}

# run_fish SEARCH_PATH DATA_DIRS ARGS...: runs $fish with ARGS, with
# SEARCH_PATH as PATH and DATA_DIRS as XDG_DATA_DIRS (unset when empty, as
# in a console or ssh login), and home, configuration, data and cache
# directories of the test's own, so that no user's settings take part.
run_fish()
{
    local search_path=$1 data_dirs=$2
    shift 2
    local environment=(PATH="$search_path" HOME="$scratch/fish-home"
        XDG_CONFIG_HOME="$scratch/fish-home/config"
        XDG_DATA_HOME="$scratch/fish-home/data"
        XDG_CACHE_HOME="$scratch/fish-home/cache")
    if [[ -n $data_dirs ]]; then
        environment+=(XDG_DATA_DIRS="$data_dirs")
    fi
    env -i "${environment[@]}" "$fish" "$@"
}

# missing_tool WHAT: a check that needs WHAT cannot run here. CI installs
# everything, so there it is a failure; elsewhere the test says so.
missing_tool()
{
    if [[ ${CI:-} == true ]]; then
        fail "$1 is missing: run scripts/install-deps.sh"
    else
        echo "note: $1 is missing; $2 is not checked"
    fi
}

# Command line words | what the bash and the fish completion both offer for
# the last one, sorted.
completion_cases=(
    "int_c|int_curr_symbol"
    "LC_T|LC_TELEPHONE LC_TIME"
    "-k LC_M|LC_MEASUREMENT LC_MESSAGES LC_MONETARY"
    "wide-ab|wide-ab_alt_mon wide-abday wide-abmon"
    "d_t_f|d_t_fmt"
    "--ch|--charmaps"
    "--c|--category-name --charmaps"
    "--ver|--verbose --version"
    "-kc --verb LC_P|LC_PAPER"
    "--ver LC_P|LC_PAPER"
    "-- LC_C|LC_COLLATE LC_CTYPE"
    "-c LC_CTYPE LC_N|LC_NAME LC_NUMERIC"
    "-a LC_|"
    "-a -|"
    "-m LC_|"
    "-va LC_|"
    "-km LC_|"
    "--all LC_|"
    "--charm LC_|"
    "--help LC_|"
    "--usage LC_|"
    "-V LC_|"
    "-? LC_|"
    "LC_TIME -a LC_|"
)
