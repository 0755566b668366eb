#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the build into scratch prefixes and checks what a user then has:
# the program, its manual page and its completions where man, bash-completion
# and fish look for them, an installed program that behaves as the
# built one does and that names itself by its installed name, the licence
# with the documentation, an uninstall from the install manifest that leaves
# nothing behind, and a staged (DESTDIR) install that lays out the same files
# under its staging tree. Every file takes the build's install name. With
# LICENSE "none" the build leaves the licence out, and nothing at all may
# then be installed in the documentation directory.
#
#   installed_tree.sh CMAKE BUILD_DIR NAME BINDIR MANDIR DATADIR DOCDIR LICENSE

. "$(dirname "$0")/common.sh"

cmake=$1 build=$2 name=$3 bindir=$4 mandir=$5 datadir=$6 docdir=$7 license=$8
built_program=$build/$name
built_page=$build/doc/$name.1
built_completion=$build/completion/$name
built_fish_completion=$build/completion/$name.fish
manifest=$build/install_manifest.txt

# Every install rewrites the build tree's manifest, which is what a user
# uninstalls from; the user's own is put back when the test ends.
if [[ -e $manifest ]]; then
    cp -p "$manifest" "$scratch/saved_manifest"
fi
restore_manifest()
{
    if [[ -e $scratch/saved_manifest ]]; then
        cp -p "$scratch/saved_manifest" "$manifest"
    else
        rm -f "$manifest"
    fi
}
trap 'restore_manifest; rm -rf "$scratch"' EXIT

# installed_paths ROOT: the five installed files under ROOT.
installed_paths()
{
    installed_docdir=$1/$docdir
    program=$1/$bindir/$name
    page=$1/$mandir/man1/$name.1
    completion=$1/$datadir/bash-completion/completions/$name
    fish_completion=$1/$datadir/fish/vendor_completions.d/$name.fish
    installed_license=$1/$docdir/LICENSE
}

check_installed_files()
{
    local where=$1
    if [[ ! -x $program || ! -f $program ]]; then
        fail "$where: no executable program at $program"
    fi
    if [[ -f $page ]]; then
        expect_same_file "$where: installed manual page differs from the built one" \
            "$built_page" "$page"
    else
        fail "$where: no manual page at $page"
    fi
    if [[ -f $completion ]]; then
        expect_same_file "$where: installed completion differs from the built one" \
            "$built_completion" "$completion"
    else
        fail "$where: no bash completion at $completion"
    fi
    if [[ -f $fish_completion ]]; then
        expect_same_file "$where: installed fish completion differs from the built one" \
            "$built_fish_completion" "$fish_completion"
    else
        fail "$where: no fish completion at $fish_completion"
    fi
    if [[ $license == none ]]; then
        if [[ -e $installed_docdir ]]; then
            fail "$where: the licence was to be left out, but there is $installed_docdir:" \
                "$(find "$installed_docdir")"
        fi
    elif [[ -f $installed_license ]]; then
        expect_same_file "$where: installed licence differs from $license" \
            "$license" "$installed_license"
    else
        fail "$where: no licence at $installed_license"
    fi
}

# --- Install into a prefix ---------------------------------------------------

prefix=$scratch/prefix
if ! "$cmake" --install "$build" --prefix "$prefix" >"$scratch/install.log" 2>&1; then
    cat "$scratch/install.log" >&2
    fail "cmake --install --prefix failed"
    finish
fi
installed_paths "$prefix"
check_installed_files "prefix install"

# The installed program must answer every kind of request exactly as the
# built one does: same output, same messages, same exit status.
cases=(
    "LANG=C.UTF-8 LC_TIME=POSIX|"
    "LANG=C.UTF-8|--help"
    "LANG=C.UTF-8|--usage"
    "LANG=C.UTF-8|--version"
    "LC_ALL=C.UTF-8|-ck LC_NUMERIC charmap abday"
    "LC_ALL=C.UTF-8|-k grouping nonsense"
    "LANG=C.UTF-8|-a"
    "LANG=C.UTF-8|-a -v"
    "LANG=C.UTF-8 PATH=/usr/bin:/bin|-m"
    "LANG=C.UTF-8|--no-such-option"
)
for entry in "${cases[@]}"; do
    environment=${entry%%|*}
    read -r -a args <<<"${entry#*|}"
    run_as_locale "$scratch/built" "$built_program" "$environment" "${args[@]}"
    run_as_locale "$scratch/installed" "$program" "$environment" "${args[@]}"
    for stream in status out err; do
        expect_same_file "installed program, '$environment locale ${args[*]}': $stream differs" \
            "$scratch/built.$stream" "$scratch/installed.$stream"
    done
done

# Run by its installed name, the program shows that name in its help and
# usage messages, which the option parser takes from the command line.
for option in --help --usage; do
    usage=$(env -i LC_ALL=C "$program" "$option" | head -n 1)
    if [[ $usage != "Usage: $name "* ]]; then
        fail "$program $option begins '$usage', not 'Usage: $name ...'"
    fi
done

# man finds the page once the prefix is on MANPATH.
found=$(env -i PATH=/usr/bin:/bin HOME="$scratch" MANPATH="$prefix/$mandir" \
    man -w "$name" 2>&1)
if [[ $found != "$page" ]]; then
    fail "man -w $name with MANPATH=$prefix/$mandir gives '$found', not $page"
fi

# bash-completion loads the completion on first use from the prefix's data
# directory, and it then completes operands.
bash_completion=/usr/share/bash-completion/bash_completion
if [[ -f $bash_completion ]]; then
    offered=$(env -i PATH=/usr/bin:/bin HOME="$scratch" \
        BASH_COMPLETION_USER_DIR="$scratch/no-user-completions" \
        XDG_DATA_DIRS="$prefix/$datadir" \
        "$BASH" --norc --noprofile -c '
            . "$1" || exit 1
            _completion_loader "$2"
            registration=$(complete -p "$2") || exit 1
            function=${registration#*-F }
            function=${function%% *}
            COMP_WORDS=("$2" LC_M)
            COMP_CWORD=1
            COMP_LINE="$2 LC_M"
            COMP_POINT=${#COMP_LINE}
            "$function" "$2" LC_M "$2"
            printf "%s\n" "${COMPREPLY[@]}" | sort' _ "$bash_completion" "$name" 2>&1)
    expected=$'LC_MEASUREMENT\nLC_MESSAGES\nLC_MONETARY'
    if [[ $offered != "$expected" ]]; then
        fail "bash-completion loading from $prefix/$datadir offers for LC_M:"$'\n'"$offered"
    fi
else
    missing_tool "$bash_completion" "its loading of the script"
fi

# fish, started as a user starts it but with a home of the test's own, finds
# the completion in the vendor directory under the prefix's data directory
# and completes operands with it. It loads completions only for a command
# that exists: the installed program, first on PATH.
if fish=$(command -v fish); then
    offered=$(run_fish "$prefix/$bindir:/usr/bin:/bin" "$prefix/$datadir" \
        -c 'complete -C "$argv[1] LC_M"' "$name" 2>&1 | cut -f1 | sort)
    expected=$'LC_MEASUREMENT\nLC_MESSAGES\nLC_MONETARY'
    if [[ $offered != "$expected" ]]; then
        fail "fish loading from $prefix/$datadir offers for LC_M:"$'\n'"$offered"
    fi
else
    missing_tool fish "its loading of the completion"
fi

# Uninstall as the README says: every installed file is listed in the
# manifest, so removing them leaves no file in the prefix.
if ! xargs rm <"$manifest"; then
    fail "removing the files of $manifest failed"
fi
left=$(find "$prefix" ! -type d)
if [[ -n $left ]]; then
    fail "files left in the prefix after uninstall:"$'\n'"$left"
fi

# --- Staged install at the default prefix -----------------------------------

stage=$scratch/stage
if ! DESTDIR=$stage "$cmake" --install "$build" --prefix /usr/local \
    >"$scratch/stage.log" 2>&1; then
    cat "$scratch/stage.log" >&2
    fail "DESTDIR install failed"
    finish
fi
installed_paths "$stage/usr/local"
check_installed_files "DESTDIR install"
# The manifest records the paths under the prefix, without the staging
# directory, so that a package's file list can be taken from it.
while IFS= read -r path || [[ -n $path ]]; do
    if [[ ! -f $stage$path ]]; then
        fail "the manifest lists $path, but $stage$path was not installed"
    fi
done <"$manifest"
left=$(cd "$stage" && find . ! -type d | sort)
expected_files=("$bindir/$name" "$mandir/man1/$name.1"
    "$datadir/bash-completion/completions/$name"
    "$datadir/fish/vendor_completions.d/$name.fish")
if [[ $license != none ]]; then
    expected_files+=("$docdir/LICENSE")
fi
expected=$(printf './usr/local/%s\n' "${expected_files[@]}" | sort)
if [[ $left != "$expected" ]]; then
    fail "DESTDIR install laid out:"$'\n'"$left"$'\n'"instead of:"$'\n'"$expected"
fi

finish
