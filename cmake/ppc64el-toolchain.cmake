# SPDX-License-Identifier: MIT
# ppc64el: 64-bit POWER, little-endian, run under qemu-ppc64le.
set(locale_target_architecture ppc64el)
set(locale_target_processor powerpc64le)
set(locale_qemu_name qemu-ppc64le-static)
# The distribution's baseline for the architecture: POWER8.
set(locale_target_flags -mcpu=power8)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
