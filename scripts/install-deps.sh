#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Sets up a Debian 12 machine for building and testing.
#
#   install-deps.sh          what the default preset's suite needs
#   install-deps.sh --all    also what every other preset, the style check,
#                            fuzzing and CI need: clang, the 32-bit x86
#                            compiler, the cross toolchains of the emulated
#                            targets, user-mode qemu and the targets'
#                            run-time roots
#
# Asks the package manager nothing when everything is already there, so a
# second run returns at once. Whatever cannot be set up is named with the
# suites it stops, the rest is still set up, and the status is 0 only when
# everything asked for is in place (the debugging symbols of the 32-bit C
# library aside: the one test that needs them skips and says why). Uses
# sudo when not run as root.
#
# The emulated targets' programs run under qemu on the targets' own C
# library and C++ runtime, unpacked by mmdebstrap from the targets'
# archives, through the machine's own package sources, into a root per
# emulated processor under /usr/local/lib/locale-target-roots, which
# /etc/qemu-binfmt/<processor> (qemu's default library prefix) names. They
# are not installed as multiarch packages: those must match the machine's
# own C library version for version, which a foreign archive often lacks
# after a security update; and the machine's dpkg is given no foreign
# architecture for them, so its own package lists stay as they were (i386
# aside, whose debugging symbols the 32-bit memcheck test reads).
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)

usage() {
  echo "usage: $0 [--all]"
}
all=false
case ${1-} in
  "") ;;
  --all) all=true ;;
  -h | --help) usage && exit 0 ;;
  *) usage >&2 && exit 2 ;;
esac
(($# <= 1)) || { usage >&2 && exit 2; }

default_packages=(
  g++ cmake make ninja-build  # the build
  googletest libgtest-dev     # the test framework
  libc-bin locales            # localedef and the C library's message catalogues
  gzip bzip2                  # decompressors of compressed charmaps
  groff-base man-db bash-completion  # manual page and completion checks
  mandoc                      # the manual page's lint and its width in a second formatter
  fish                        # the fish completion's check runs in a real fish
  perl                        # reads the diagnostics from the sources for the manual page check
  binutils                    # readelf and objdump for the hardening checks
  dpkg-dev                    # dpkg-architecture names the cross targets' system types
  valgrind                    # memory-checked runs
)
clang_packages=(clang)
fuzz_packages=(clang libclang-rt-14-dev)
style_packages=(git clang-format clang-tidy)
ci_packages=(mmdebstrap)  # CI runs the README's commands in a fresh root
load_packages=(stress-ng)  # scripts/check-under-load.sh keeps the other processors busy

# The emulated targets by the distribution's name, and qemu's name of
# their processor, which names the emulator, its binfmt entry and its
# library prefix. Both arm targets share qemu-arm and so one root: their
# loaders and library directories differ.
targets=(arm64 s390x armhf armel ppc64el mips64el mipsel riscv64)
declare -A qemu_cpu=([arm64]=aarch64 [s390x]=s390x [armhf]=arm [armel]=arm
  [ppc64el]=ppc64le [mips64el]=mips64el [mipsel]=mipsel [riscv64]=riscv64)
# The distribution has no riscv64 archive: that root is made from the cross
# packages' copy of the target's libraries.
declare -A from_cross=([riscv64]=1)
root_packages=(libc6 libstdc++6 libgcc-s1)
# Moved elsewhere by the script's own check (tests/packaging), which runs
# it against stubs of the package tools.
roots=${LOCALE_TARGET_ROOTS-/usr/local/lib/locale-target-roots}
prefixes=${LOCALE_QEMU_PREFIXES-/etc/qemu-binfmt}
binfmt=${LOCALE_BINFMT_DIR-/proc/sys/fs/binfmt_misc}

host_arch=$(dpkg --print-architecture)
# The release whose packages the targets' roots are made of: the machine's
# own, as its package sources name it.
release=$( . /etc/os-release 2>/dev/null && echo "${VERSION_CODENAME-}")
problems=()  # one line per suite that will not run, with why
notes=()     # what the user should know but stops nothing

say() { echo "install-deps.sh: $*"; }
problem() { problems+=("$*"); }
note() { notes+=("$*"); }

if ((EUID == 0)); then
  as_root() { "$@"; }
elif command -v sudo >/dev/null; then
  as_root() { sudo "$@"; }
else
  say "not root and no sudo: run it as root" >&2
  exit 1
fi

# installed PACKAGE[:ARCH]: read from one listing of the package database,
# made anew after each installation.
declare -A installed_set=()
list_installed() {
  local package arch status
  installed_set=()
  while read -r package arch status; do
    [[ $status == ii* ]] || continue
    installed_set[$package:$arch]=1
    [[ $arch != "$host_arch" && $arch != all ]] || installed_set[$package]=1
  done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Abbrev}\n' 2>/dev/null)
}
installed() {
  [[ ${installed_set[$1]-} ]]
}

version_of() {  # the installed version of a package of the machine's own architecture
  dpkg-query -W -f='${Version}' "$1:$host_arch" 2>/dev/null
}

updated=false
apt_get() {
  as_root env DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -o Dpkg::Use-Pty=0 "$@"
}
update_once() {
  $updated && return 0
  say "updating the package lists"
  apt_get update -qq || return 1
  updated=true
}

# install_packages PACKAGE...: installs those not yet installed (a package
# may carry =VERSION, which pins it). When the whole set fails, each is
# tried alone, so that one missing package costs only itself; the ones
# that still fail are left in $failed.
failed=()
install_packages() {
  local package missing=()
  failed=()
  for package in "$@"; do
    installed "${package%%=*}" || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ! update_once; then
    failed=("${missing[@]}")
    return 1
  fi
  say "installing: ${missing[*]}"
  if apt_get install -y -qq --no-install-recommends "${missing[@]}"; then
    list_installed
    return 0
  fi
  if ((${#missing[@]} > 1)); then
    for package in "${missing[@]}"; do
      apt_get install -y -qq --no-install-recommends "$package" || failed+=("$package")
    done
  else
    failed=("${missing[@]}")
  fi
  list_installed
  ((${#failed[@]} == 0))
}

# require WHAT PACKAGE...: installs the packages; if some cannot be, WHAT
# will not run.
require() {
  local what=$1
  shift
  install_packages "$@" || problem "$what will not run: cannot install ${failed[*]}"
}

archs_of() {  # the targets whose programs run on the qemu processor $1
  local arch
  for arch in "${targets[@]}"; do
    [[ ${qemu_cpu[$arch]} == "$1" ]] && echo "$arch"
  done
}

add_architecture() {
  dpkg --print-foreign-architectures | grep -qx "$1" && return 0
  say "adding the package architecture $1"
  as_root dpkg --add-architecture "$1" && updated=false
}

# root_complete CPU: the root was made whole (a root is renamed into place
# only once its stamp is written). Asking the package lists whether newer
# packages have come would cost seconds a run: removing a root makes it
# anew.
root_complete() {
  [[ -f $roots/$1/.versions ]]
}

# make_root CPU: makes the root of CPU beside the old one, prunes it and
# renames it into place. Its stamp, .versions, names the package files it
# was made of. The target's packages are only unpacked, by mmdebstrap from
# the machine's own package sources (updates and security included), so
# they are registered with no package manager and tied to no version of
# the machine's own, and the machine's dpkg is given no foreign
# architecture for them.
make_root() {
  local cpu=$1 arch archs work package old status=0
  mapfile -t archs < <(archs_of "$cpu")
  as_root mkdir -p "$roots" || return 1
  # What an interrupted run left behind is of no use.
  as_root rm -rf "$roots/.$cpu.new."* "$roots/.$cpu.old."*
  work=$(as_root mktemp -d "$roots/.$cpu.new.XXXXXX") || return 1
  if [[ ${from_cross[${archs[0]}]-} ]]; then
    # The cross packages keep the target's libraries in /usr/<type>/lib,
    # where the target's loader and libraries are looked for in /lib.
    local triple versions=
    triple=$(dpkg-architecture -a "${archs[0]}" -q DEB_HOST_GNU_TYPE 2>/dev/null)
    for package in "${root_packages[@]}"; do
      version=$(dpkg-query -W -f='${Version}' "$package-${archs[0]}-cross" 2>/dev/null) || {
        echo "the cross package $package-${archs[0]}-cross is not installed"
        status=1
        break
      }
      versions+="$package-${archs[0]}-cross_${version//:/%3a}_all.deb"$'\n'
    done
    if ((status == 0)) && { ! as_root mkdir "$work/lib" ||
      ! as_root find "/usr/$triple/lib" -maxdepth 1 -name '*.so*' -exec cp -a -t "$work/lib" {} +; }
    then
      echo "cannot copy /usr/$triple/lib"
      status=1
    fi
    ((status != 0)) || printf '%s' "$versions" | as_root tee "$work/.versions.new" >/dev/null ||
      status=1
  else
    # One run per architecture: the archives of two architectures that
    # share a processor (armhf, armel) are often at different versions of
    # the C library after a security update, which no single installation
    # can hold, but their files lie apart. The package files are listed
    # while they are still there.
    local wanted log part sources=() file
    # The machine's own package sources, in whichever form apt reads them;
    # without them mmdebstrap would take the distribution's default mirror.
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list \
      /etc/apt/sources.list.d/*.sources; do
      [[ -s $file ]] && sources+=("$file")
    done
    log=$(mktemp) || return 1
    for arch in "${archs[@]}"; do
      wanted=$(printf "%s:$arch," "${root_packages[@]}")
      part=$work/.part-$arch
      # shellcheck disable=SC2016 # expanded by the hook's shell
      if ! as_root mmdebstrap --quiet --mode=root --variant=extract --architectures="$arch" \
        --include="${wanted%,}" \
        --extract-hook='cd "$1/var/cache/apt/archives" && ls -- *.deb >"$1/.versions.new"' \
        "$release" "$part" "${sources[@]}" >"$log" 2>&1; then
        echo "mmdebstrap cannot unpack ${wanted%,}: $(grep -v '^I:' "$log" | tail -n 4 | tr '\n' ' ')"
        status=1
        break
      fi
      if ! { as_root sh -c 'cat "$1/.versions.new" >>"$2/.versions.new"' _ "$part" "$work" &&
        as_root rm -f "$part/.versions.new" && as_root cp -a "$part/." "$work/" &&
        as_root rm -rf "$part"; }; then
        echo "cannot gather the $arch part of the root"
        status=1
        break
      fi
    done
    rm -f "$log"
    # qemu looks up every absolute path under its prefix first: the
    # targets' documentation, configuration and the rest of what a root
    # holds besides the libraries would hide the machine's.
    ((status != 0)) || as_root rm -rf "$work/usr/share" "$work/etc" "$work/var" "$work/dev" \
      "$work/tmp" || status=1
    # The kernel resolves a link that qemu opens, not qemu: a link to an
    # absolute path (/lib64/ld64.so.2 -> /lib/<type>/ld64.so.2) must
    # name its target within the root.
    # shellcheck disable=SC2016 # expanded by the inner shell
    if ((status == 0)) && ! as_root find "$work" -type l -lname '/*' -exec sh -c '
      for link do
        target=$(readlink "$link")
        ln -sfn "$(realpath -m --relative-to="$(dirname "$link")" "$0$target")" "$link"
      done' "$work" {} +; then
      echo "cannot make the root's links relative"
      status=1
    fi
  fi
  if ((status == 0)) && ! { as_root mv "$work/.versions.new" "$work/.versions" &&
    as_root chmod 755 "$work"; }; then
    echo "cannot write $work/.versions"
    status=1
  fi
  if ((status != 0)); then
    as_root rm -rf "$work"
    return 1
  fi
  old=
  if [[ -e $roots/$cpu ]]; then
    old=$(as_root mktemp -u "$roots/.$cpu.old.XXXXXX")
    as_root mv -T "$roots/$cpu" "$old" || return 1
  fi
  as_root mv -T "$work" "$roots/$cpu" || return 1
  [[ -z $old ]] || as_root rm -rf "$old"
}

# link_prefix CPU: points qemu's default library prefix of CPU at its root;
# one that the machine's owner made is theirs.
link_prefix() {
  local cpu=$1 link=$prefixes/$1
  [[ -L $link && $(readlink "$link") == "$roots/$cpu" ]] && return 0
  if [[ -L $link ]]; then
    note "$link links to $(readlink "$link"), not to $roots/$cpu; left as it is:" \
      "the $cpu programs run on the libraries there"
    return 0
  elif [[ -e $link ]]; then
    note "$link is the machine's own, not a link to $roots/$cpu; left as it is:" \
      "the $cpu programs run on the libraries there"
    return 0
  fi
  as_root mkdir -p "$prefixes" && as_root ln -s "$roots/$cpu" "$link"
}

# runs_32bit_programs: this machine runs a 32-bit x86 program, on its
# processor or through an emulator that the kernel starts for it. Not
# every 64-bit x86 kernel has the 32-bit compatibility mode; without it
# every such program fails with "Exec format error". Succeeds when no
# probe can be built, which the i386 preset's own check then reports.
runs_32bit_programs() {
  local dir status=0
  dir=$(mktemp -d) || return 0
  if printf 'int main(void) { return 0; }\n' >"$dir/probe.c" &&
    gcc -m32 "$dir/probe.c" -o "$dir/probe" >/dev/null 2>&1; then
    "$dir/probe" >/dev/null 2>&1 || status=1
  fi
  rm -rf "$dir"
  return "$status"
}

list_installed

# --- what is missing ------------------------------------------------------
# The architectures that the missing pieces come from are added before the
# first update of the package lists, so that one update serves them all.
libc_version=$(version_of libc6)
pending_roots=()
want_i386_symbols=false
if $all; then
  for cpu in $(for arch in "${targets[@]}"; do echo "${qemu_cpu[$arch]}"; done | sort -u); do
    root_complete "$cpu" || pending_roots+=("$cpu")
  done
  if [[ $host_arch == amd64 ]] && ! installed libc6-dbg:i386; then
    want_i386_symbols=true
    add_architecture i386 || true
  fi
fi

# --- the default suite -----------------------------------------------------
require "the default suite" "${default_packages[@]}"
default_problems=${#problems[@]}

if $all; then
  require "the style check (scripts/check-style.sh)" "${style_packages[@]}"
  require "the clang preset" "${clang_packages[@]}"
  require "the fuzz preset" "${fuzz_packages[@]}"
  require "CI's run in a fresh root" "${ci_packages[@]}"
  require "the check under load (scripts/check-under-load.sh)" "${load_packages[@]}"

  # --- 32-bit x86 ----------------------------------------------------------
  # The multilib compiler's C libraries are built from the same source as
  # the machine's own and must be of its very version; asking for it keeps
  # the machine's C library from being upgraded on the way.
  if [[ $host_arch != amd64 ]]; then
    problem "the i386 preset will not run: it needs an amd64 machine, this is $host_arch"
  else
    require "the i386 preset (at the C library's version $libc_version)" g++-multilib \
      "libc6-i386=$libc_version" "libc6-dev-i386=$libc_version" \
      "libc6-x32=$libc_version" "libc6-dev-x32=$libc_version"
    # Where the kernel runs no 32-bit program, the preset builds as a
    # cross build and its tests run under qemu-i386 (cmake/i386-toolchain.cmake),
    # which the kernel is to start for the programs that the tests start.
    # The multilib packages hold the libraries that those programs load.
    if ! runs_32bit_programs; then
      note "this machine runs no 32-bit x86 program itself: the i386 preset is a" \
        "cross build there, tested under qemu-i386"
      if ! install_packages qemu-user-static; then
        problem "the i386 preset will not run: this machine runs no 32-bit x86 program," \
          "and qemu-user-static cannot be installed"
      elif [[ ! -e $binfmt/qemu-i386 ]] && ! as_root bash "$here/register-binfmt.sh" i386; then
        problem "the i386 preset will not pass: the kernel cannot start its programs" \
          "(binfmt_misc registration of qemu-i386 failed)"
      fi
    fi
  fi
  # Valgrind runs a 32-bit program only with the debugging symbols of the
  # 32-bit loader, which come with i386's C library, a multiarch package
  # and so of the machine's own version. Without them the 32-bit memcheck
  # test skips and says why.
  if $want_i386_symbols; then
    if update_once && apt-cache madison libc6-dbg:i386 | grep -qF " $libc_version "; then
      install_packages "libc6:i386=$libc_version" "libc6-dbg:i386=$libc_version" ||
        note "the i386 preset's 32-bit memcheck test will skip: cannot install" \
          "libc6-dbg:i386 $libc_version"
    else
      note "the i386 preset's 32-bit memcheck test will skip: the archive has no" \
        "libc6-dbg:i386 of the machine's C library version $libc_version"
    fi
  fi

  # --- the emulated targets ------------------------------------------------
  # Compiled by clang for the target, against the distribution's arch:all
  # cross C library and C++ runtime, and linked and inspected with the
  # target's binutils: the cross g++ packages would remove g++-multilib.
  if ! command -v dpkg-architecture >/dev/null; then
    problem "no emulated suite will run: dpkg-architecture (dpkg-dev) is missing"
    targets=() pending_roots=()
  fi
  declare -A target_packages=() target_ok=()
  # What every emulated suite needs, and each target's own.
  emulation_packages=(clang lld qemu-user-static)
  # strace watches a cross build of the program start nothing of the
  # target's.
  cross_packages=("${emulation_packages[@]}" strace)
  for arch in "${targets[@]}"; do
    triple=$(dpkg-architecture -a "$arch" -q DEB_HOST_GNU_TYPE 2>/dev/null)
    target_packages[$arch]="binutils-$triple libc6-dev-$arch-cross libstdc++-12-dev-$arch-cross"
    read -ra own <<<"${target_packages[$arch]}"
    cross_packages+=("${own[@]}")
  done
  install_packages "${cross_packages[@]}" || true  # what is missing is said below
  installed strace || problem "the check that a cross build runs nothing of the target's" \
    "(packaging.cross_build_runs_nothing_of_the_target) will not run: cannot install strace"
  for arch in "${targets[@]}"; do
    read -ra own <<<"${target_packages[$arch]}"
    missing=()
    for package in "${emulation_packages[@]}" "${own[@]}"; do
      installed "$package" || missing+=("$package")
    done
    if ((${#missing[@]})); then
      problem "the $arch emulated suite will not run: cannot install ${missing[*]}"
    else
      target_ok[$arch]=1
    fi
  done

  # The roots from the targets' archives are unpacked by mmdebstrap.
  for cpu in "${pending_roots[@]}"; do
    [[ ${from_cross[$(archs_of "$cpu" | head -n 1)]-} ]] && continue
    install_packages mmdebstrap ||
      problem "the run-time roots of the emulated targets cannot be made: cannot install mmdebstrap"
    break
  done
  for cpu in "${pending_roots[@]}"; do
    say "unpacking the run-time root of $cpu"
    if ! why=$(make_root "$cpu" 2>&1); then
      for arch in $(archs_of "$cpu"); do
        problem "the $arch emulated suite will not run: no run-time root in $roots/$cpu:" \
          "${why//$'\n'/ }"
        unset "target_ok[$arch]"
      done
    fi
  done
  # Each ready target's processor gets its library prefix, and the kernel
  # starts its programs through qemu once its entry is registered, as the
  # tests that start the program need.
  mapfile -t ready_cpus < <(for arch in "${!target_ok[@]}"; do echo "${qemu_cpu[$arch]}"; done |
    sort -u)
  unregistered=()
  for cpu in "${ready_cpus[@]}"; do
    if ! link_prefix "$cpu"; then
      problem "the emulated suites of $cpu will not pass: cannot link $prefixes/$cpu to" \
        "$roots/$cpu, qemu's library prefix"
    fi
    [[ -e $binfmt/qemu-$cpu ]] || unregistered+=("$cpu")
  done
  if ((${#unregistered[@]})) && ! as_root bash "$here/register-binfmt.sh" "${unregistered[@]}"; then
    problem "the emulated suites of ${unregistered[*]} will not pass: the kernel cannot" \
      "start their programs (binfmt_misc registration failed)"
  fi
fi

for line in "${notes[@]}"; do say "note: $line"; done
for line in "${problems[@]}"; do say "$line" >&2; done
if ((${#problems[@]})); then
  ((default_problems)) || say "the default suite has all it needs" >&2
  exit 1
fi
if $all; then
  say "every preset has all it needs"
else
  say "the default suite has all it needs"
fi
