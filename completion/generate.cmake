# SPDX-License-Identifier: MIT
# Writes the bash and fish completions for the program from their templates,
# for the command name it is installed as. The
# operand names come from the name lister, which is built from the keyword
# table; the options and their help texts come from the --help output of the
# built program. Neither list is written down by hand, so neither can drift
# from what the program accepts.
#
#   cmake -DLIST_NAMES=<lister> -DPROGRAM=<locale> -DCOMMAND_NAME=<name>
#         -DBASH_TEMPLATE=<locale.bash.in> -DBASH_OUTPUT=<file>
#         -DFISH_TEMPLATE=<locale.fish.in> -DFISH_OUTPUT=<file>
#         -P generate.cmake
#
# Both programs are the build machine's: a cross build gives the ones it
# builds for it from the same sources.

# A script run with -P has no project to take its policies from.
cmake_minimum_required(VERSION 3.25)

foreach(variable LIST_NAMES PROGRAM COMMAND_NAME BASH_TEMPLATE BASH_OUTPUT FISH_TEMPLATE
                 FISH_OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate.cmake needs -D${variable}=...")
  endif()
endforeach()

# The long options after which the program reads no operand: --all-locales
# and --charmaps select a listing, the others end the program before any
# mode runs. Their short forms are whatever --help pairs them with.
set(operand_ending_options all-locales charmaps help usage version)

# The completions register for the command name and name their functions
# after it, so that a program installed under another name brings
# completions that cannot replace or be replaced by those of a program
# called locale. The name is an unquoted word in both shells.
if(NOT COMMAND_NAME MATCHES "^[A-Za-z0-9_][A-Za-z0-9_.+-]*$")
  message(FATAL_ERROR "'${COMMAND_NAME}' is not a plain command name")
endif()
set(LOCALE_COMMAND_NAME "${COMMAND_NAME}")

# Every condition of the fish completion; one name, so that the option and
# name entries cannot disagree about when they apply.
set(fish_entry "complete -c ${COMMAND_NAME} -n __${COMMAND_NAME}_reads_operands")

# join_wrapped(OUTPUT WORDS BREAK): WORDS (a list) joined by blanks into lines
# of about 60 characters, BREAK between the lines.
function(join_wrapped output words break)
  set(text "")
  set(line "")
  foreach(word IN LISTS words)
    string(LENGTH "${line} ${word}" length)
    if(NOT line STREQUAL "" AND length GREATER 60)
      string(APPEND text "${line}${break}")
      set(line "${word}")
    elseif(line STREQUAL "")
      set(line "${word}")
    else()
      string(APPEND line " ${word}")
    endif()
  endforeach()
  set(${output} "${text}${line}" PARENT_SCOPE)
endfunction()

# fish_quote(OUTPUT TEXT): TEXT as one single-quoted fish word.
function(fish_quote output text)
  string(REPLACE "\\" "\\\\" text "${text}")
  string(REPLACE "'" "\\'" text "${text}")
  set(${output} "'${text}'" PARENT_SCOPE)
endfunction()

# --- Operand names ------------------------------------------------------------

execute_process(COMMAND "${LIST_NAMES}"
                OUTPUT_VARIABLE names
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${LIST_NAMES} failed: ${status}")
endif()

string(STRIP "${names}" names)
if(names STREQUAL "")
  message(FATAL_ERROR "${LIST_NAMES} printed no names")
endif()
# The names go between single quotes in both scripts; anything beyond these
# characters could end the quoting or be split by the shell. It also keeps
# the text safe to split into a CMake list.
string(REGEX MATCH "[^A-Za-z0-9_\t\n-]" unexpected "${names}")
if(NOT unexpected STREQUAL "")
  message(FATAL_ERROR "${LIST_NAMES} printed a name with '${unexpected}'")
endif()

# A line is a category's name, or a keyword, a tab and its category.
string(REPLACE "\n" ";" lines "${names}")
set(all_names "")
set(categories "")
foreach(line IN LISTS lines)
  if(line MATCHES "^([^\t]+)\t([^\t]+)$")
    set(keyword "${CMAKE_MATCH_1}")
    set(category "${CMAKE_MATCH_2}")
    if(NOT category IN_LIST categories)
      message(FATAL_ERROR "${LIST_NAMES} printed '${keyword}' of '${category}' "
                          "before that category")
    endif()
    list(APPEND keywords_of_${category} "${keyword}")
    list(APPEND all_names "${keyword}")
  elseif(line MATCHES "^[^\t]+$")
    list(APPEND categories "${line}")
    list(APPEND all_names "${line}")
  else()
    message(FATAL_ERROR "${LIST_NAMES} printed the line '${line}'")
  endif()
endforeach()

list(JOIN all_names "\n        " LOCALE_OPERAND_NAMES)

join_wrapped(words "${categories}" "\n    ")
set(LOCALE_FISH_NAME_COMPLETIONS "${fish_entry} -d category -a '\n    ${words}'\n")
foreach(category IN LISTS categories)
  if(DEFINED keywords_of_${category})
    join_wrapped(words "${keywords_of_${category}}" "\n    ")
    string(APPEND LOCALE_FISH_NAME_COMPLETIONS
           "${fish_entry} -d '${category} keyword' -a '\n    ${words}'\n")
  endif()
endforeach()

# --- Options ------------------------------------------------------------------

# The untranslated texts, and no help-layout settings from the environment.
execute_process(COMMAND env -i LC_ALL=C "${PROGRAM}" --help
                OUTPUT_VARIABLE help
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} --help failed: ${status}")
endif()

set(long_options "")
set(offered_short "")
set(offered_long "")
set(ending_long "")
set(ending_short "")
set(LOCALE_FISH_OPTION_COMPLETIONS "")

# Takes in the option entry of --help that was read last (its tag, such as
# "-a, --all-locales", and its help text), if there is one.
macro(take_option_entry)
  if(NOT entry_tag STREQUAL "")
    string(REPLACE ", " ";" items "${entry_tag}")
    set(fish_options "")
    set(entry_ends_operands FALSE)
    set(entry_short "")
    foreach(item IN LISTS items)
      if(item MATCHES "^-([A-Za-z0-9?])$")
        list(APPEND entry_short "${CMAKE_MATCH_1}")
        # A glob character, unquoted on a command line, would match file
        # names instead of being the option; --help stands in for -?.
        if(NOT CMAKE_MATCH_1 STREQUAL "?")
          list(APPEND offered_short "-${CMAKE_MATCH_1}")
          string(APPEND fish_options " -s ${CMAKE_MATCH_1}")
        endif()
      elseif(item MATCHES "^--([A-Za-z0-9][-A-Za-z0-9]*)$")
        list(APPEND long_options "${CMAKE_MATCH_1}")
        list(APPEND offered_long "--${CMAKE_MATCH_1}")
        string(APPEND fish_options " -l ${CMAKE_MATCH_1}")
        if(CMAKE_MATCH_1 IN_LIST operand_ending_options)
          set(entry_ends_operands TRUE)
          list(APPEND ending_long "${CMAKE_MATCH_1}")
        endif()
      else()
        # The completions treat every word as an option or an operand; an
        # option argument would be taken for an operand.
        message(FATAL_ERROR "--help shows the option '${item}', which takes an "
                            "argument or has a form the completions do not know")
      endif()
    endforeach()
    if(entry_ends_operands)
      list(APPEND ending_short ${entry_short})
    endif()
    if(NOT fish_options STREQUAL "")
      fish_quote(description "${entry_text}")
      string(APPEND LOCALE_FISH_OPTION_COMPLETIONS
             "${fish_entry}${fish_options} -d ${description}\n")
    endif()
  endif()
  set(entry_tag "")
  set(entry_text "")
endmacro()

# The help is read line by line with string(FIND), never as a CMake list:
# its text may hold ';' and unbalanced brackets.
set(entry_tag "")
set(entry_text "")
string(APPEND help "\n")
while(NOT help STREQUAL "")
  string(FIND "${help}" "\n" end)
  string(SUBSTRING "${help}" 0 ${end} line)
  math(EXPR end "${end} + 1")
  string(SUBSTRING "${help}" ${end} -1 help)

  # The matches are kept before the entry read last is taken in, whose own
  # matching overwrites them.
  if(line MATCHES "^  +(-[^ ]*(, -[^ ]*)*)  +([^ ].*)$")
    set(tag "${CMAKE_MATCH_1}")
    set(text "${CMAKE_MATCH_3}")
    take_option_entry()
    set(entry_tag "${tag}")
    set(entry_text "${text}")
  elseif(line MATCHES "^  +(-[^ ]*(, -[^ ]*)*)$")
    # A tag too wide for its column: the help text follows on the next line.
    set(tag "${CMAKE_MATCH_1}")
    take_option_entry()
    set(entry_tag "${tag}")
  elseif(NOT entry_tag STREQUAL "" AND line MATCHES "^        +([^ -].*)$")
    # The help text goes on, wrapped onto a line of its own.
    if(entry_text STREQUAL "")
      set(entry_text "${CMAKE_MATCH_1}")
    else()
      string(APPEND entry_text " ${CMAKE_MATCH_1}")
    endif()
  else()
    take_option_entry()
  endif()
endwhile()
take_option_entry()

if(long_options STREQUAL "")
  message(FATAL_ERROR "found no options in the output of ${PROGRAM} --help")
endif()
foreach(option IN LISTS operand_ending_options)
  if(NOT option IN_LIST ending_long)
    message(FATAL_ERROR "--help does not show --${option}, which the completions "
                        "take to mean that no operand is read")
  endif()
endforeach()

# The short letters go into a bracket expression of a bash pattern and of a
# fish regular expression; the option forms above admit no letter that is
# special in either.
list(JOIN ending_short "" LOCALE_ENDING_SHORT_LETTERS)

list(TRANSFORM long_options PREPEND "--" OUTPUT_VARIABLE words)
join_wrapped(LOCALE_BASH_LONG_OPTIONS "${words}" " \\\n            ")
list(TRANSFORM ending_long PREPEND "--" OUTPUT_VARIABLE words)
list(JOIN words " | " LOCALE_BASH_ENDING_LONG_OPTIONS)
set(words ${offered_short} ${offered_long})
join_wrapped(LOCALE_BASH_OFFERED_OPTIONS "${words}" "\n            ")

join_wrapped(LOCALE_FISH_LONG_OPTIONS "${long_options}" " \\\n            ")
join_wrapped(LOCALE_FISH_ENDING_LONG_OPTIONS "${ending_long}" " \\\n            ")

foreach(shell BASH FISH)
  configure_file("${${shell}_TEMPLATE}" "${${shell}_OUTPUT}" @ONLY)
  # configure_file leaves an unchanged output as it was; the build needs it
  # newer than its inputs, or it would regenerate it on every run.
  file(TOUCH "${${shell}_OUTPUT}")
endforeach()
