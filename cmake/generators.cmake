# SPDX-License-Identifier: MIT
# The programs that the build runs to write files: the name lister, and the
# program itself, whose --help the completions take their options from.
#
# A native build runs the ones it builds. A cross build must run nothing of
# the target's: a package is built without an emulator, and often without
# the target's C library where the dynamic loader would look for it. It
# builds the same sources a second time with the build machine's compilers,
# in a build tree of their own (build-machine/ in the build directory), and
# runs those. What they print comes from the sources and from the text
# settings, which the second tree is given, so the files written are the
# same bytes as a native build's.
#
# Sets LOCALE_LIST_NAMES_COMMAND and LOCALE_HELP_PROGRAM (the programs to
# run, possibly as generator expressions) and LOCALE_GENERATORS (what a
# command that runs them depends on).

if(NOT CMAKE_CROSSCOMPILING)
  add_executable(list_names ${PROJECT_SOURCE_DIR}/tools/list_names.cpp)
  target_link_libraries(list_names PRIVATE locale_core)
  set(LOCALE_LIST_NAMES_COMMAND $<TARGET_FILE:list_names>)
  set(LOCALE_HELP_PROGRAM $<TARGET_FILE:locale>)
  set(LOCALE_GENERATORS list_names locale)
  return()
endif()

# The build machine's compilers, under the names that packaging tools give
# them where they give them at all (CC and CXX name the target's).
if(DEFINED ENV{CC_FOR_BUILD})
  set(locale_default_cc_for_build "$ENV{CC_FOR_BUILD}")
else()
  set(locale_default_cc_for_build cc)
endif()
if(DEFINED ENV{CXX_FOR_BUILD})
  set(locale_default_cxx_for_build "$ENV{CXX_FOR_BUILD}")
else()
  set(locale_default_cxx_for_build c++)
endif()
set(LOCALE_C_COMPILER_FOR_BUILD "${locale_default_cc_for_build}" CACHE STRING
    "C compiler for the build machine, which a cross build builds its generators with")
set(LOCALE_CXX_COMPILER_FOR_BUILD "${locale_default_cxx_for_build}" CACHE STRING
    "C++ compiler for the build machine, which a cross build builds its generators with")
# Looked for on the build machine's own PATH, never under the target's root.
foreach(language C CXX)
  find_program(locale_${language}_compiler_for_build "${LOCALE_${language}_COMPILER_FOR_BUILD}"
               NO_CACHE NO_CMAKE_FIND_ROOT_PATH)
  if(NOT locale_${language}_compiler_for_build)
    message(FATAL_ERROR "A cross build runs generators built for the build machine, "
                        "and '${LOCALE_${language}_COMPILER_FOR_BUILD}' is not found: give "
                        "the build machine's compiler in LOCALE_${language}_COMPILER_FOR_BUILD")
  endif()
endforeach()

set(locale_build_machine_dir ${PROJECT_BINARY_DIR}/build-machine)

# Every setting written into the program's texts, as its template names
# them, and the program's name; in bracket arguments, which keep every
# character of a value as it is.
file(STRINGS ${PROJECT_SOURCE_DIR}/src/support/build_config.h.in locale_template_lines
     REGEX "@[A-Z_]+@")
set(locale_settings LOCALE_INSTALL_NAME)
foreach(line IN LISTS locale_template_lines)
  string(REGEX MATCHALL "@[A-Z_]+@" names "${line}")
  foreach(name IN LISTS names)
    string(REPLACE "@" "" name "${name}")
    list(APPEND locale_settings ${name})
  endforeach()
endforeach()
set(locale_settings_script "")
foreach(setting IN LISTS locale_settings)
  if("${${setting}}" MATCHES "]==]")
    message(FATAL_ERROR "${setting} holds ']==]', which the build machine's "
                        "settings cannot carry")
  endif()
  string(APPEND locale_settings_script
         "set(${setting} [==[${${setting}}]==] CACHE STRING \"\" FORCE)\n")
endforeach()
file(WRITE ${locale_build_machine_dir}-settings.cmake "${locale_settings_script}")

# Configured with the target's build: the environment that names the
# target's compilers and flags, as a packaging tool sets it, is left out.
# The build type is fixed, so that the programs are found at one path under
# any generator.
get_property(locale_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(locale_multi_config)
  set(locale_build_type -DCMAKE_CONFIGURATION_TYPES=Release)
else()
  set(locale_build_type -DCMAKE_BUILD_TYPE=Release)
endif()
# The build machine's flags, under the names that packaging tools give
# them (dpkg-buildflags does, for every build): where any is given, the
# generators are built with those flags as given, and the build type adds
# no optimisation of its own, as in the target's packaged build. As there,
# the preprocessor's flags go to both compilers, which read no CPPFLAGS.
# Given or not, they are passed each time, so that a tree configured again
# never keeps those of an earlier configuring.
set(locale_flags_for_build_given OFF)
foreach(variable CFLAGS CXXFLAGS CPPFLAGS LDFLAGS)
  if(DEFINED ENV{${variable}_FOR_BUILD})
    set(locale_flags_for_build_given ON)
  endif()
endforeach()
string(STRIP "$ENV{CFLAGS_FOR_BUILD} $ENV{CPPFLAGS_FOR_BUILD}" locale_c_flags_for_build)
string(STRIP "$ENV{CXXFLAGS_FOR_BUILD} $ENV{CPPFLAGS_FOR_BUILD}" locale_cxx_flags_for_build)
string(STRIP "$ENV{LDFLAGS_FOR_BUILD}" locale_linker_flags_for_build)
set(locale_flags_for_build "-DCMAKE_C_FLAGS=${locale_c_flags_for_build}"
                           "-DCMAKE_CXX_FLAGS=${locale_cxx_flags_for_build}"
                           "-DCMAKE_EXE_LINKER_FLAGS=${locale_linker_flags_for_build}")
if(locale_flags_for_build_given)
  list(APPEND locale_flags_for_build -DCMAKE_C_FLAGS_RELEASE= -DCMAKE_CXX_FLAGS_RELEASE=)
else()
  list(APPEND locale_flags_for_build -UCMAKE_C_FLAGS_RELEASE -UCMAKE_CXX_FLAGS_RELEASE)
endif()
message(STATUS "Configuring the generators for the build machine in ${locale_build_machine_dir}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env --unset=CC --unset=CXX --unset=CFLAGS --unset=CXXFLAGS
          --unset=CPPFLAGS --unset=LDFLAGS --unset=CMAKE_TOOLCHAIN_FILE
          ${CMAKE_COMMAND} -S ${PROJECT_SOURCE_DIR} -B ${locale_build_machine_dir}
          -G ${CMAKE_GENERATOR} -DCMAKE_MAKE_PROGRAM=${CMAKE_MAKE_PROGRAM}
          -C ${locale_build_machine_dir}-settings.cmake
          -DCMAKE_C_COMPILER=${locale_C_compiler_for_build}
          -DCMAKE_CXX_COMPILER=${locale_CXX_compiler_for_build}
          ${locale_build_type} ${locale_flags_for_build}
          -DCMAKE_RUNTIME_OUTPUT_DIRECTORY_RELEASE=${locale_build_machine_dir}/bin
          -DBUILD_TESTING=OFF -DLOCALE_STATIC_CXX_RUNTIME=OFF
  OUTPUT_FILE ${locale_build_machine_dir}-configure.log
  ERROR_FILE ${locale_build_machine_dir}-configure.log
  RESULT_VARIABLE locale_status)
if(NOT locale_status EQUAL 0)
  file(READ ${locale_build_machine_dir}-configure.log locale_log)
  message(FATAL_ERROR "Configuring the generators for the build machine failed:\n${locale_log}")
endif()

set(LOCALE_LIST_NAMES_COMMAND ${locale_build_machine_dir}/bin/list_names)
set(LOCALE_HELP_PROGRAM ${locale_build_machine_dir}/bin/${LOCALE_INSTALL_NAME})
# Make passes its job slots on to a make it starts as $(MAKE).
if(CMAKE_GENERATOR MATCHES "Make")
  set(locale_build_command $(MAKE) -C ${locale_build_machine_dir} list_names locale)
else()
  set(locale_build_command ${CMAKE_COMMAND} --build ${locale_build_machine_dir}
                           --config Release --target list_names locale)
endif()
# Always run: the second tree's own build knows what is out of date.
add_custom_target(build_machine_generators
                  COMMAND ${locale_build_command}
                  BYPRODUCTS ${LOCALE_LIST_NAMES_COMMAND} ${LOCALE_HELP_PROGRAM}
                  COMMENT "Building the generators for the build machine"
                  VERBATIM)
set(LOCALE_GENERATORS build_machine_generators ${LOCALE_LIST_NAMES_COMMAND}
                      ${LOCALE_HELP_PROGRAM})
