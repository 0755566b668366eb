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
# some compilers accept no stack-clash probes for some targets. A flag the
# compiler rejects or ignores for the target is left out; the binary tests
# say which protections they find. clang only warns that it ignores a flag
# for the target, so for clang that warning counts as a refusal.
set(LOCALE_HARDENING_FLAGS "")
set(locale_saved_required_flags "${CMAKE_REQUIRED_FLAGS}")
if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
  string(APPEND CMAKE_REQUIRED_FLAGS " -Werror=unused-command-line-argument")
endif()
foreach(flag -fstack-protector-strong -fstack-clash-protection -fcf-protection
             -mbranch-protection=standard)
  string(MAKE_C_IDENTIFIER "LOCALE_COMPILER_ACCEPTS${flag}" accepted)
  check_cxx_compiler_flag(${flag} ${accepted})
  if(${accepted})
    list(APPEND LOCALE_HARDENING_FLAGS ${flag})
  endif()
endforeach()
set(CMAKE_REQUIRED_FLAGS "${locale_saved_required_flags}")
add_compile_options(${LOCALE_HARDENING_FLAGS} -Wformat -Werror=format-security)

check_linker_flag(CXX "-Wl,-z,relro,-z,now" LOCALE_LINKER_ACCEPTS_RELRO_NOW)
if(LOCALE_LINKER_ACCEPTS_RELRO_NOW)
  add_link_options(-Wl,-z,relro,-z,now)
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
