# Writes the bash completion script from its template, with the operand names
# that the name lister, built from the keyword table, prints.
#
#   cmake -DLIST_NAMES=<lister> -DTEMPLATE=<locale.bash.in> -DOUTPUT=<file>
#         -P generate.cmake

foreach(variable LIST_NAMES TEMPLATE OUTPUT)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "generate.cmake needs -D${variable}=...")
  endif()
endforeach()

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
# The names go between single quotes in the script; anything beyond these
# characters could end the quoting or be split by the shell.
string(REGEX MATCH "[^A-Za-z0-9_\n-]" unexpected "${names}")
if(NOT unexpected STREQUAL "")
  message(FATAL_ERROR "${LIST_NAMES} printed a name with '${unexpected}'")
endif()

string(REPLACE "\n" "\n        " LOCALE_OPERAND_NAMES "${names}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
# configure_file leaves an unchanged output as it was; the build needs it
# newer than the lister, or it would regenerate it on every run.
file(TOUCH "${OUTPUT}")
