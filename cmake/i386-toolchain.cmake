# SPDX-License-Identifier: MIT
# 32-bit x86 on a 64-bit x86 machine, with the multilib compiler
# (g++-multilib). The flags are where builds start from, so CFLAGS,
# CXXFLAGS and LDFLAGS from the environment still come before them.
set(CMAKE_C_FLAGS_INIT -m32)
set(CMAKE_CXX_FLAGS_INIT -m32)
set(CMAKE_EXE_LINKER_FLAGS_INIT -m32)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -m32)
set(CMAKE_MODULE_LINKER_FLAGS_INIT -m32)

# Not every 64-bit x86 kernel runs 32-bit programs (one built without its
# 32-bit compatibility mode gives "Exec format error" for every one of
# them). There the build is a cross build like the other targets': it runs
# nothing of the target's, its completions come from generators built for
# the build machine (cmake/generators.cmake), and its tests run under
# qemu-i386, which the kernel also starts for the 32-bit programs that the
# tests start themselves (scripts/register-binfmt.sh registers it). The
# multilib packages put the 32-bit loader and libraries where the programs
# look for them, so qemu needs no run-time root of its own.
#
# A probe decides, once per build directory: a small 32-bit program is
# built and run, and the build is native only when it ran on the
# processor itself. Under qemu, which the kernel may start for it, the
# machine that the program is told it runs on is the emulated one, not
# the 64-bit kernel's. -DLOCALE_I386_EMULATED=ON (or OFF) skips the probe
# and takes that path, so that either can be tried on any machine.
if(NOT DEFINED LOCALE_I386_EMULATED)
  set(locale_probe_dir ${CMAKE_BINARY_DIR}/CMakeFiles/i386-probe)
  file(MAKE_DIRECTORY ${locale_probe_dir})
  file(WRITE ${locale_probe_dir}/probe.c [=[
#include <stdio.h>
#include <sys/utsname.h>
int main(void)
{
    struct utsname system;
    if (uname(&system) != 0)
        return 1;
    puts(system.machine);
    return 0;
}
]=])
  if(CMAKE_C_COMPILER)
    set(locale_probe_compiler "${CMAKE_C_COMPILER}")
  elseif(DEFINED ENV{CC})
    set(locale_probe_compiler "$ENV{CC}")
  else()
    set(locale_probe_compiler cc)
  endif()
  execute_process(COMMAND ${locale_probe_compiler} -m32 ${locale_probe_dir}/probe.c
                          -o ${locale_probe_dir}/probe
                  RESULT_VARIABLE locale_probe_built OUTPUT_QUIET ERROR_QUIET)
  if(NOT locale_probe_built EQUAL 0)
    # The compiler check that follows says what is missing.
    set(locale_i386_emulated OFF)
    set(locale_probe_says "the 32-bit probe could not be built")
  else()
    execute_process(COMMAND ${locale_probe_dir}/probe
                    RESULT_VARIABLE locale_probe_ran OUTPUT_VARIABLE locale_probe_machine
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
    if(locale_probe_ran EQUAL 0 AND locale_probe_machine STREQUAL "x86_64")
      set(locale_i386_emulated OFF)
      set(locale_probe_says "32-bit programs run on this machine's processor")
    elseif(locale_probe_ran EQUAL 0)
      set(locale_i386_emulated ON)
      set(locale_probe_says "32-bit programs run here only emulated (as ${locale_probe_machine})")
    else()
      set(locale_i386_emulated ON)
      set(locale_probe_says "this machine cannot run 32-bit programs (${locale_probe_ran})")
    endif()
  endif()
  file(REMOVE_RECURSE ${locale_probe_dir})
  if(locale_i386_emulated)
    message(STATUS "${locale_probe_says}: a cross build, tested under qemu-i386")
  else()
    message(STATUS "${locale_probe_says}: a native build")
  endif()
  set(LOCALE_I386_EMULATED ${locale_i386_emulated})
endif()
# Given on the command line, the setting is kept as given.
set(LOCALE_I386_EMULATED "${LOCALE_I386_EMULATED}" CACHE BOOL
    "Build for 32-bit x86 as a cross build, tested under qemu-i386 (a probe decides when not given)")
# The scratch projects of the compiler checks read this file again and
# take the same path.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LOCALE_I386_EMULATED)

if(LOCALE_I386_EMULATED)
  set(CMAKE_SYSTEM_NAME Linux)
  set(CMAKE_SYSTEM_PROCESSOR i686)
  set(locale_target_processor i386)
  set(locale_qemu_name qemu-i386-static)
  include(${CMAKE_CURRENT_LIST_DIR}/emulator.cmake)
endif()
