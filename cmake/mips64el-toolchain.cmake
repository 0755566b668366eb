# SPDX-License-Identifier: MIT
# mips64el: 64-bit MIPS (n64), little-endian, run under qemu-mips64el.
set(locale_target_architecture mips64el)
set(locale_target_processor mips64el)
set(locale_qemu_name qemu-mips64el-static)
# The distribution's baseline for the architecture: MIPS64 release 2.
set(locale_target_flags "-march=mips64r2 -mabi=64")
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
