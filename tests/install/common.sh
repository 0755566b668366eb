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
