# SPDX-License-Identifier: MIT
# 32-bit x86 on a 64-bit x86 machine, with the multilib compiler
# (g++-multilib). The flags are where builds start from, so CFLAGS,
# CXXFLAGS and LDFLAGS from the environment still come before them.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)
