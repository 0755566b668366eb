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

include(CheckCXXSourceCompiles)

add_compile_options(-fstack-protector-strong -fstack-clash-protection -fcf-protection
                    -Wformat -Werror=format-security)
add_link_options(-Wl,-z,relro,-z,now)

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
