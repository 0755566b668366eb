# SPDX-License-Identifier: MIT
# armhf: 32-bit ARM, little-endian, hard float, run under qemu-arm.
set(locale_target_architecture armhf)
set(locale_target_processor arm)
set(locale_qemu_name qemu-arm-static)
# The distribution's baseline for the architecture: ARMv7-A with 16 double
# registers of VFPv3, in Thumb-2 code.
set(locale_target_flags "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
include(${CMAKE_CURRENT_LIST_DIR}/cross-toolchain.cmake)
