#!/bin/bash
# SPDX-License-Identifier: MIT
# Checks the lister of diagnostics that the manual page test relies on: on
# small source trees of its own, it lists the message of every form of call
# that writes one, once each and in order, passes over what only looks like
# such a call, and fails, naming the place, where it cannot tell a message.
#
#   diagnostics_list.sh

. "$(dirname "$0")/common.sh"

lister=$(dirname "$0")/list_diagnostics.pl

# source FILE: writes standard input to FILE under $scratch, making its
# directory.
source_file()
{
    mkdir -p "$(dirname "$scratch/$1")"
    cat >"$scratch/$1"
}

# --- Every form of message ---------------------------------------------------

source_file accepted/a_plain.cpp <<'EOF'
void f() { error(0, 0, "plain message"); }
EOF
source_file accepted/b_split.cpp <<'EOF'
void f(const char* path)
{
    if (!open_it(path))
        error(1, errno,
              translate("cannot open %s"),
              path);
}
EOF
source_file accepted/c_argument.cpp <<'EOF'
void f() { error(1, 0, "%s", translate("memory gone")); }
EOF
source_file accepted/d_wrapper.cpp <<'EOF'
void f(const char* d) { report_error(1, e, translate("cannot read `%s'"), d); }
EOF
source_file accepted/e_streams.cpp <<'EOF'
void f(const char* v)
{
    std::fprintf(stderr, translate("warning: \"%s\"\n"), v);
    fputs("direct\n", stderr);
}
EOF
source_file accepted/f_named.cpp <<'EOF'
void f()
{
    static const char fallback[] = "short warning\n";
    fwrite(fallback, 1, sizeof fallback - 1, stderr);
}
EOF
source_file accepted/g_others.cpp <<'EOF'
void f()
{
    perror("frob");
    error(0, 0, "two " "parts");
    error(0, 0, dcgettext(nullptr, "via, dcgettext", LC_MESSAGES));
}
EOF
# Declarations, a member called error, comments, strings, other streams and
# a message already listed add nothing.
source_file accepted/sub/h_lookalikes.h <<'EOF'
void report_error(int status, int errnum, const char* format, ...);
struct list { int error() const { return error_; } };
// error(0, 0, "in a line comment"); stderr
/* fprintf(stderr, "in a block comment"); */
void f(FILE* out, list l)
{
    int n = l.error();
    fprintf(out, "not standard error %d\n", n);
    puts("error(0, 0, \"in a string\") stderr");
    error(0, 0, "plain message");
}
EOF

expected='plain message
cannot open %s
memory gone
cannot read `%s'"'"'
warning: "%s"
direct
short warning
frob
two parts
via, dcgettext'
if ! got=$(perl "$lister" "$scratch/accepted" 2>"$scratch/accepted.err"); then
    fail "the lister fails on the accepted forms:"$'\n'"$(cat "$scratch/accepted.err")"
elif [[ $got != "$expected" ]]; then
    fail "the lister gives:"$'\n'"$got"$'\n'"instead of:"$'\n'"$expected"
fi

# --- What it cannot tell -----------------------------------------------------

# Case name | the line of source.cpp, after a first line of its own, that
# the lister must refuse.
refused_cases=(
    'format_in_a_variable|    error(0, 0, format);'
    'argument_in_a_variable|    error(0, 0, "%s", text);'
    'character_to_stderr|    fputc('"'"'x'"'"', stderr);'
    'stderr_kept_for_later|    FILE* out = stderr;'
    'stream_of_the_language|    std::cerr << "message";'
    'message_of_two_lines|    error(0, 0, "two\nlines");'
    'no_message_argument|    error(0, 0);'
)
for entry in "${refused_cases[@]}"; do
    name=${entry%%|*}
    printf 'void f()\n%s\n' "${entry#*|}" | source_file "refused/$name/source.cpp"
    if perl "$lister" "$scratch/refused/$name" >/dev/null 2>"$scratch/refused.err"; then
        fail "$name: the lister accepts '${entry#*|}'"
    elif ! grep -q "source.cpp:2: " "$scratch/refused.err"; then
        fail "$name: the lister does not name line 2:"$'\n'"$(cat "$scratch/refused.err")"
    fi
done

mkdir -p "$scratch/empty"
if perl "$lister" "$scratch/empty" >/dev/null 2>&1; then
    fail "the lister succeeds on a directory without sources"
fi

finish
