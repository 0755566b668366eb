#!/bin/bash
# SPDX-License-Identifier: MIT
# scripts/check-fresh-debian.sh --keep-root DIR removes only a root that
# it made itself: a DIR/root of anyone else's is refused and left as it
# is, and one that an earlier run of the script left unfinished is made
# anew. Making the root is left to an mmdebstrap of the test's own, which
# fails at once, so that the check ends before anything is fetched.
#
# The script works in mount and process namespaces of its own, which only
# root can make: as another user the test skips.
#
#   keep_root.sh SOURCE_DIR

. "$(dirname "$0")/../install/common.sh"

source_dir=$1

if ((EUID != 0)); then
    echo "SKIP: check-fresh-debian.sh needs root, and this is user $EUID"
    exit 77
fi
if ! git -C "$source_dir" rev-parse --verify -q HEAD >/dev/null; then
    echo "SKIP: $source_dir is not a git checkout, which check-fresh-debian.sh reads"
    exit 77
fi

mkdir "$scratch/bin"
cat >"$scratch/bin/mmdebstrap" <<'STUB'
#!/bin/sh
echo "mmdebstrap $*" >>"$STUB_LOG"
exit 1
STUB
chmod +x "$scratch/bin/mmdebstrap"

# fresh_debian NAME DIR: runs the script with --keep-root DIR; its output
# goes to $scratch/NAME.out and its status to $scratch/NAME.status.
fresh_debian()
{
    env PATH="$scratch/bin:$PATH" STUB_LOG="$scratch/$1.mmdebstrap" \
        bash "$source_dir/scripts/check-fresh-debian.sh" --keep-root "$2" --tmpdir-fs tmpfs \
        </dev/null >"$scratch/$1.out" 2>&1
    echo $? >"$scratch/$1.status"
}

# Someone's own directory where the root would go.
mkdir -p "$scratch/theirs/root/home"
echo "keep me" >"$scratch/theirs/root/home/notes"
fresh_debian theirs "$scratch/theirs"
if [[ $(cat "$scratch/theirs.status") == 0 ]]; then
    fail "--keep-root with someone's DIR/root succeeded"
fi
if ! grep -qF "$scratch/theirs/root exists and was not made by this script" \
    "$scratch/theirs.out"; then
    fail "--keep-root with someone's DIR/root did not say why it stopped"
    cat "$scratch/theirs.out" >&2
fi
if [[ $(cat "$scratch/theirs/root/home/notes" 2>/dev/null) != "keep me" ]]; then
    fail "--keep-root removed a DIR/root that it did not make"
fi
if [[ -e $scratch/theirs.mmdebstrap ]]; then
    fail "--keep-root with someone's DIR/root went on to make a root"
fi

# A root that an earlier run began and did not finish: made anew, which
# here ends at the mmdebstrap of the test's own.
mkdir -p "$scratch/unfinished/root/var"
echo "half made" >"$scratch/unfinished/root/var/partial"
: >"$scratch/unfinished/.made-by-check-fresh-debian"
fresh_debian unfinished "$scratch/unfinished"
if [[ -e $scratch/unfinished/root/var/partial ]]; then
    fail "--keep-root left the unfinished root that it had made in place"
    cat "$scratch/unfinished.out" >&2
fi
if [[ $(cat "$scratch/unfinished.status") == 0 ]]; then
    fail "the run whose mmdebstrap failed succeeded"
fi

finish
