#!/bin/bash
# SPDX-License-Identifier: MIT
# scripts/install-deps.sh --all ends with status 0 only when everything it
# was asked for is in place: a package that could not be installed, or a
# library prefix of qemu that could not be linked, is named and ends it
# with status 1; where the machine runs no 32-bit x86 program, qemu-i386
# is registered for the i386 preset. Run on a copy of the scripts against
# a package manager of the test's own (apt-get, apt-cache, dpkg,
# dpkg-query and sudo, with a package database in a file), with the
# targets' roots, qemu's prefixes and the kernel's binfmt_misc entries in
# the scratch directory, so that nothing of the machine is read or changed
# but its compiler and dpkg-architecture; a compiler of the test's own
# stands for one whose 32-bit programs do or do not run.
#
#   install_deps_statuses.sh SOURCE_DIR

. "$(dirname "$0")/../install/common.sh"

source_dir=$1

mkdir -p "$scratch/scripts" "$scratch/bin" "$scratch/binfmt" "$scratch/roots"
cp "$source_dir/scripts/install-deps.sh" "$scratch/scripts/"
# The kernel's registration is the one step that the copy leaves to a
# script beside it: this one notes what it was asked.
cat >"$scratch/scripts/register-binfmt.sh" <<'STUB'
[[ -e $FAKE_STATE/register-fails ]] && exit 1
echo "$@" >>"$FAKE_STATE/registered"
STUB
# A compiler whose 32-bit programs this machine cannot start, as on a
# kernel without the 32-bit compatibility mode: the file it writes is no
# program the kernel knows.
mkdir "$scratch/no-32-bit"
cat >"$scratch/no-32-bit/gcc" <<'STUB'
#!/bin/bash
while (($#)); do
    [[ $1 == -o ]] && { printf '\177ELF\001\001\001\000not a program' >"$2"; chmod +x "$2"; }
    shift
done
exit 0
STUB
chmod +x "$scratch/no-32-bit/gcc"
# And one whose programs run, whatever this machine's kernel can do.
mkdir "$scratch/32-bit"
cat >"$scratch/32-bit/gcc" <<'STUB'
#!/bin/bash
while (($#)); do
    [[ $1 == -o ]] && { printf '#!/bin/sh\nexit 0\n' >"$2"; chmod +x "$2"; }
    shift
done
exit 0
STUB
chmod +x "$scratch/32-bit/gcc"

# The package manager: what is installed is a line "NAME ARCH" of
# $FAKE_STATE/installed; an install adds its packages unless
# $FAKE_STATE/apt-fails exists, in which case every apt-get call fails.
cat >"$scratch/bin/apt-get" <<'STUB'
#!/bin/bash
[[ -e $FAKE_STATE/apt-fails ]] && { echo "E: the package lists cannot be fetched" >&2; exit 100; }
install=false
for word; do
    case $word in
        install) install=true ;;
        -*) ;;
        *)
            if $install; then
                name=${word%%=*} arch=amd64
                [[ $name == *:* ]] && arch=${name#*:} name=${name%%:*}
                echo "$name $arch" >>"$FAKE_STATE/installed"
            fi ;;
    esac
done
exit 0
STUB
cat >"$scratch/bin/apt-cache" <<'STUB'
#!/bin/bash
exit 1
STUB
cat >"$scratch/bin/dpkg-query" <<'STUB'
#!/bin/bash
# -W -f=FORMAT [PACKAGE]: the listing, or one package's version.
if (($# == 2)); then
    sort -u "$FAKE_STATE/installed" | while read -r name arch; do echo "$name $arch ii "; done
    exit 0
fi
package=$3 arch=amd64
[[ $package == *:* ]] && arch=${package#*:} package=${package%%:*}
grep -qx "$package $arch" "$FAKE_STATE/installed" || exit 1
printf '2.36-9+deb12u14'
STUB
cat >"$scratch/bin/dpkg" <<'STUB'
#!/bin/bash
case $1 in
    --print-architecture) echo amd64 ;;
    --print-foreign-architectures) cat "$FAKE_STATE/foreign" 2>/dev/null ;;
    --add-architecture) echo "$2" >>"$FAKE_STATE/foreign" ;;
    *) echo "dpkg stub: $*" >&2; exit 2 ;;
esac
STUB
cat >"$scratch/bin/sudo" <<'STUB'
#!/bin/bash
exec "$@"
STUB
chmod +x "$scratch/bin"/*

# The roots are there already, as after an earlier run: making them is
# not what this checks.
for cpu in aarch64 s390x arm ppc64le mips64el mipsel riscv64; do
    mkdir -p "$scratch/roots/$cpu"
    echo made >"$scratch/roots/$cpu/.versions"
done

# run_script NAME PREFIXES [PATH_DIR]: runs the copy with PREFIXES as
# qemu's prefix directory, and PATH_DIR first on PATH; its output and
# status go to $scratch/NAME.out and .status.
run_script()
{
    env PATH="${3:+$3:}$scratch/bin:$PATH" FAKE_STATE="$scratch/state" \
        LOCALE_TARGET_ROOTS="$scratch/roots" LOCALE_QEMU_PREFIXES="$2" \
        LOCALE_BINFMT_DIR="$scratch/binfmt" \
        bash "$scratch/scripts/install-deps.sh" --all >"$scratch/$1.out" 2>&1
    echo $? >"$scratch/$1.status"
}

# expect_run NAME STATUS TEXT...: the run ended with STATUS and its output
# holds each TEXT.
expect_run()
{
    local name=$1 status=$2 text
    shift 2
    if [[ $(cat "$scratch/$name.status") != "$status" ]]; then
        fail "$name: install-deps.sh ended with status $(cat "$scratch/$name.status"), not $status"
        cat "$scratch/$name.out" >&2
    fi
    for text; do
        if ! grep -qF -- "$text" "$scratch/$name.out"; then
            fail "$name: install-deps.sh did not say '$text'"
            cat "$scratch/$name.out" >&2
        fi
    done
}

# Everything can be installed: status 0, every prefix linked and every
# processor registered. This is also what shows that the stubs stand for
# the whole package manager.
mkdir -p "$scratch/state"
: >"$scratch/state/installed"
run_script complete "$scratch/prefixes"
expect_run complete 0 "every preset has all it needs"
for cpu in aarch64 s390x arm ppc64le mips64el mipsel riscv64; do
    if [[ $(readlink "$scratch/prefixes/$cpu") != "$scratch/roots/$cpu" ]]; then
        fail "complete: $scratch/prefixes/$cpu does not link to its root"
    fi
    grep -qw "$cpu" "$scratch/state/registered" 2>/dev/null ||
        fail "complete: the binfmt_misc entry of $cpu was not registered"
done
if ! grep -qx "strace amd64" "$scratch/state/installed"; then
    fail "complete: strace was never asked for"
fi

# The package lists cannot be fetched, and the one package missing is
# strace, which only the cross-build check needs.
grep -vx "strace amd64" "$scratch/state/installed" >"$scratch/state/kept"
mv "$scratch/state/kept" "$scratch/state/installed"
touch "$scratch/state/apt-fails"
run_script without_strace "$scratch/prefixes"
expect_run without_strace 1 "cannot install strace"
if grep -qF "every preset has all it needs" "$scratch/without_strace.out"; then
    fail "without_strace: install-deps.sh said that every preset has all it needs"
fi
rm "$scratch/state/apt-fails"

# qemu's prefix directory cannot be made: every processor's prefix fails.
touch "$scratch/not-a-directory"
run_script unlinked "$scratch/not-a-directory/prefixes"
expect_run unlinked 1 "cannot link $scratch/not-a-directory/prefixes/aarch64"
if grep -qF "every preset has all it needs" "$scratch/unlinked.out"; then
    fail "unlinked: install-deps.sh said that every preset has all it needs"
fi

# This machine runs no 32-bit x86 program: qemu-i386 is registered for
# the i386 preset, and a registration that fails stops it.
: >"$scratch/state/registered"
run_script no_32_bit "$scratch/prefixes" "$scratch/no-32-bit"
expect_run no_32_bit 0 "runs no 32-bit x86 program itself" "every preset has all it needs"
grep -qx "i386" "$scratch/state/registered" ||
    fail "no_32_bit: qemu-i386 was not registered"
touch "$scratch/state/register-fails"
run_script no_32_bit_unregistered "$scratch/prefixes" "$scratch/no-32-bit"
expect_run no_32_bit_unregistered 1 "binfmt_misc registration of qemu-i386 failed"
rm "$scratch/state/register-fails"
# Where 32-bit programs run, nothing of the kind is registered.
: >"$scratch/state/registered"
run_script runs_32_bit "$scratch/prefixes" "$scratch/32-bit"
if grep -qx "i386" "$scratch/state/registered"; then
    fail "runs_32_bit: qemu-i386 was registered on a machine that runs 32-bit programs"
fi

finish
