# SPDX-License-Identifier: MIT
# s390x: 64-bit, big-endian, run under qemu-s390x.
set(locale_target_architecture s390x)
set(locale_target_processor s390x)
set(locale_qemu_name qemu-s390x-static)
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
