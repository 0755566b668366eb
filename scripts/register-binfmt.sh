#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Lets the kernel run the binaries of the emulated targets through
# user-mode qemu, so that a test program under emulation can start the
# program it tests like any other. Registers the distribution's own qemu
# entries (qemu-user-static's binfmt.d files); needs root, and does nothing
# for an entry that is already there.
#
# The distribution ships no entry for 32-bit x86 on a 64-bit x86 machine,
# whose kernel runs those programs itself as a rule; for one that cannot
# (scripts/install-deps.sh asks), the entry is written here, in the
# distribution's form: ELF, 32-bit, little-endian, for the 386 family,
# started with its own name kept (P), as an open file (O) and through an
# emulator opened at registration (F). It lasts until the next boot.
#
#   register-binfmt.sh ARCH...    (qemu's names: aarch64, s390x, arm,
#                                  ppc64le, mips64el, mipsel, riscv64, i386)
set -euo pipefail

binfmt=/proc/sys/fs/binfmt_misc
i386_entry=':qemu-i386:M::\x7f\x45\x4c\x46\x01\x01\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x02\x00\x03\x00:\xff\xff\xff\xff\xff\xfe\xfe\x00\xff\xff\xff\xff\xff\xff\xff\xff\xfe\xff\xff\xff:/usr/bin/qemu-i386-static:POF'
if [ ! -e "$binfmt/register" ]; then
  mount -t binfmt_misc binfmt_misc "$binfmt"
fi
for arch in "$@"; do
  entry=/usr/lib/binfmt.d/qemu-$arch.conf
  if [ -e "$binfmt/qemu-$arch" ]; then
    continue
  fi
  if [ "$arch" = i386 ] && [ ! -e "$entry" ]; then
    if [ ! -x /usr/bin/qemu-i386-static ]; then
      echo "register-binfmt.sh: no /usr/bin/qemu-i386-static: install qemu-user-static" >&2
      exit 1
    fi
    printf '%s\n' "$i386_entry" >"$binfmt/register"
    continue
  fi
  if [ ! -e "$entry" ]; then
    echo "register-binfmt.sh: no $entry: install qemu-user-static" >&2
    exit 1
  fi
  cat "$entry" >"$binfmt/register"
done
