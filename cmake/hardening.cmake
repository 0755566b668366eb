# SPDX-License-Identifier: MIT
# The program parses files that whoever can write a locale or charmap
# directory controls, so it is built with the protections distributions give
# their system tools: canaries on stacks that hold arrays, probes that stop a
# large frame from jumping over the guard page, control-flow protection,
# checked string and memory calls where the compiler knows the buffer sizes,
# and a read-only relocation table resolved at start-up.
#
# Instrumented builds (sanitizers, fuzzing) keep everything but the fortified
# calls, whose own checks the sanitizers replace and which need optimisation.

include(CheckCXXCompilerFlag)
include(CheckCXXSourceCompiles)
include(CheckLinkerFlag)

# Each protection is asked of the compiler for the target at hand, since
# none exists everywhere: control-flow protection is end-branch markers on
# x86 and pointer authentication with branch-target marks on arm64, and
# some compilers accept no stack-clash probes for some targets. A flag is
# kept only when a program that it changes the code of (a large frame, a
# call through a pointer) compiles and links with it and without a single
# warning: compilers warn, rather than fail, about a flag that they ignore
# for the target or its architecture level (clang about branch protection
# on 32-bit ARM, say), and the builds that treat warnings as errors would
# then fail on the flag that the probe let through.
set(LOCALE_HARDENING_FLAGS "")
set(locale_saved_required_flags "${CMAKE_REQUIRED_FLAGS}")
set(locale_saved_required_quiet "${CMAKE_REQUIRED_QUIET}")
set(locale_hardening_probe [=[
static int (*volatile pick)(const char*, int) = nullptr;
static int at(const char* text, int index) { return text[index]; }
int main(int argc, char**)
{
    char buffer[8192];
    for (int i = 0; i < argc && i < 8192; ++i)
        buffer[i] = static_cast<char>(i);
    pick = at;
    return pick(buffer, argc - 1);
}
]=])
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
             -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "LOCALE_HARDENING_WORKS${flag}" accepted)
  set(CMAKE_REQUIRED_FLAGS "${locale_saved_required_flags} -Wall -Wextra -Werror ${flag}")
  set(CMAKE_REQUIRED_QUIET ON)
  check_cxx_source_compiles("${locale_hardening_probe}" ${accepted})
  set(CMAKE_REQUIRED_QUIET "${locale_saved_required_quiet}")
  if(${accepted})
    list(APPEND LOCALE_HARDENING_FLAGS ${flag})
    message(STATUS "Hardening flag ${flag}: used")
  else()
    message(STATUS "Hardening flag ${flag}: refused for this target")
  endif()
endforeach()
set(CMAKE_REQUIRED_FLAGS "${locale_saved_required_flags}")
add_compile_options(${LOCALE_HARDENING_FLAGS} -Wformat -Werror=format-security)

check_linker_flag(CXX "-Wl,-z,relro,-z,now" LOCALE_LINKER_ACCEPTS_RELRO_NOW)
if(LOCALE_LINKER_ACCEPTS_RELRO_NOW)
  add_link_options(-Wl,-z,relro,-z,now)
endif()
# The stack is never executable, whatever an object linked in asks for:
# some C libraries' start files (MIPS ones) carry no mark that they do
# without one, and the linker then makes the whole program's stack
# executable.
check_linker_flag(CXX "-Wl,-z,noexecstack" LOCALE_LINKER_ACCEPTS_NOEXECSTACK)
if(LOCALE_LINKER_ACCEPTS_NOEXECSTACK)
  add_link_options(-Wl,-z,noexecstack)
endif()

if(NOT LOCALE_INSTRUMENTED)
  # Level 3 also checks buffers whose size is known only at run time; it
  # needs the compiler's dynamic object sizes.
  check_cxx_source_compiles(
    "int main(int argc, char**) { char b[8]; return int(__builtin_dynamic_object_size(b + argc, 0)); }"
    LOCALE_HAVE_DYNAMIC_OBJECT_SIZE)
  if(LOCALE_HAVE_DYNAMIC_OBJECT_SIZE)
    set(locale_fortify_level 3)
  else()
    set(locale_fortify_level 2)
  endif()
  # Fortification works only in optimised code, and a level the toolchain
  # already defines is replaced rather than redefined.
  add_compile_options("$<$<NOT:$<CONFIG:Debug>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=${locale_fortify_level}>")
endif()
