# SPDX-License-Identifier: MIT
# 64-bit IBM Z (s390x), big-endian, run under qemu-s390x.
set(locale_target_processor s390x)
set(locale_target_triple s390x-linux-gnu)
set(locale_qemu_name qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
