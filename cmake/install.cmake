# SPDX-License-Identifier: MIT
# Installation: the program, its manual page and its shell completions, laid
# out as GNUInstallDirs says under CMAKE_INSTALL_PREFIX.

# Each file takes the install name (LOCALE_INSTALL_NAME), in the build tree
# too, so that the tests check what is installed.
install(TARGETS locale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(LOCALE_INSTALL_LICENSE)
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

# The manual page names the files that this build reads, so the cache
# settings are written into it, escaped for roff: a backslash would start an
# escape sequence, and a plain '-' may be typeset as a hyphen, which breaks
# copying a path from the rendered page. Double quotes would end a macro
# argument.
function(locale_roff_escape output text)
  string(REPLACE "\\" "\\e" text "${text}")
  string(REPLACE "-" "\\-" text "${text}")
  string(REPLACE "\"" "\\(dq" text "${text}")
  set(${output} "${text}" PARENT_SCOPE)
endfunction()

locale_roff_escape(LOCALE_MAN_NAME "${LOCALE_INSTALL_NAME}")
string(TOUPPER "${LOCALE_MAN_NAME}" LOCALE_MAN_TITLE)
locale_roff_escape(LOCALE_MAN_VERSION "${LOCALE_VERSION_NUMBER}")
locale_roff_escape(LOCALE_MAN_LOCALE_DIR "${LOCALE_LOCALE_DIR}")
locale_roff_escape(LOCALE_MAN_ARCHIVE_PATH "${LOCALE_ARCHIVE_PATH}")
locale_roff_escape(LOCALE_MAN_CHARMAP_DIR "${LOCALE_CHARMAP_DIR}")
locale_roff_escape(LOCALE_MAN_BUG_ADDRESS "${LOCALE_BUG_ADDRESS}")

# One entry for the alias files: a tag per directory of the search list,
# packed without space between them, and one description.
set(LOCALE_MAN_ALIAS_FILES "")
string(REPLACE ":" ";" alias_directories "${LOCALE_ALIAS_PATH_LIST}")
foreach(directory IN LISTS alias_directories)
  if(directory STREQUAL "")
    continue()  # the program skips empty entries of the list
  endif()
  if(NOT directory MATCHES "/$")
    string(APPEND directory "/")
  endif()
  locale_roff_escape(directory "${directory}")
  if(LOCALE_MAN_ALIAS_FILES STREQUAL "")
    string(APPEND LOCALE_MAN_ALIAS_FILES ".TP\n.I \"${directory}locale.alias\"\n")
  else()
    string(APPEND LOCALE_MAN_ALIAS_FILES
           ".PD 0\n.TP\n.I \"${directory}locale.alias\"\n.PD\n")
  endif()
endforeach()
if(LOCALE_MAN_ALIAS_FILES MATCHES "\\.PD 0")
  string(APPEND LOCALE_MAN_ALIAS_FILES "Locale aliases, read in this order")
elseif(NOT LOCALE_MAN_ALIAS_FILES STREQUAL "")
  string(APPEND LOCALE_MAN_ALIAS_FILES "Locale aliases")
endif()
if(NOT LOCALE_MAN_ALIAS_FILES STREQUAL "")
  string(APPEND LOCALE_MAN_ALIAS_FILES
         ":\neach line names an alias and the locale it stands for, and\n"
         ".B \\-a\nlists an alias when it lists that locale.\n")
endif()

set(LOCALE_MANUAL_PAGE ${PROJECT_BINARY_DIR}/doc/${LOCALE_INSTALL_NAME}.1)
configure_file(${PROJECT_SOURCE_DIR}/doc/locale.1.in ${LOCALE_MANUAL_PAGE} @ONLY)
install(FILES ${LOCALE_MANUAL_PAGE} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# The completions' operand names are printed by a small program linked
# against the keyword table itself, and their options are read from the
# program's --help, so they cannot drift from what locale accepts. A cross
# build runs both as built for the build machine (cmake/generators.cmake).
include(${PROJECT_SOURCE_DIR}/cmake/generators.cmake)

set(LOCALE_COMPLETION_SCRIPT ${PROJECT_BINARY_DIR}/completion/${LOCALE_INSTALL_NAME})
set(LOCALE_FISH_COMPLETION_SCRIPT
    ${PROJECT_BINARY_DIR}/completion/${LOCALE_INSTALL_NAME}.fish)
add_custom_command(
  OUTPUT ${LOCALE_COMPLETION_SCRIPT} ${LOCALE_FISH_COMPLETION_SCRIPT}
  COMMAND ${CMAKE_COMMAND}
          -DLIST_NAMES=${LOCALE_LIST_NAMES_COMMAND}
          -DPROGRAM=${LOCALE_HELP_PROGRAM}
          -DCOMMAND_NAME=${LOCALE_INSTALL_NAME}
          -DBASH_TEMPLATE=${PROJECT_SOURCE_DIR}/completion/locale.bash.in
          -DBASH_OUTPUT=${LOCALE_COMPLETION_SCRIPT}
          -DFISH_TEMPLATE=${PROJECT_SOURCE_DIR}/completion/locale.fish.in
          -DFISH_OUTPUT=${LOCALE_FISH_COMPLETION_SCRIPT}
          -P ${PROJECT_SOURCE_DIR}/completion/generate.cmake
  DEPENDS ${LOCALE_GENERATORS}
          ${PROJECT_SOURCE_DIR}/completion/locale.bash.in
          ${PROJECT_SOURCE_DIR}/completion/locale.fish.in
          ${PROJECT_SOURCE_DIR}/completion/generate.cmake
  COMMENT "Generating the bash and fish completions for ${LOCALE_INSTALL_NAME}"
  VERBATIM)
add_custom_target(completion ALL
                  DEPENDS ${LOCALE_COMPLETION_SCRIPT} ${LOCALE_FISH_COMPLETION_SCRIPT})

# Every install records the files it put in place in install_manifest.txt
# at the top of the build tree, rewriting the file where it stands. Made
# here, by whoever configures the tree, the file stays that user's after an
# install under sudo, so that the same user's later install into a prefix of
# their own can still record what it installed instead of failing at the end.
if(NOT EXISTS ${CMAKE_BINARY_DIR}/install_manifest.txt)
  file(TOUCH ${CMAKE_BINARY_DIR}/install_manifest.txt)
endif()

# bash-completion loads a command's completion on first use from
# share/bash-completion/completions/<command> under each XDG data directory;
# fish loads it from share/fish/vendor_completions.d/<command>.fish under
# them. Either finds the script only under the command's own name.
install(FILES ${LOCALE_COMPLETION_SCRIPT}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${LOCALE_FISH_COMPLETION_SCRIPT}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
