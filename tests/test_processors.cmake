# SPDX-License-Identifier: MIT
# Run by ctest itself as it reads the tests (a test include file of the
# tests' directory): writes the resource file that the test presets give
# ctest (test-processors.json at the top of the build tree), with one
# processor slot for each processor that ctest's own process may run on,
# as nproc counts them under taskset or a container's limit. Each test
# claims the slots it takes (tests/CMakeLists.txt), so that the suite runs
# as many tests at once as there are processors, whatever the machine,
# and a heavy test waits for room instead of piling up on the others.
# Two slots at least: the heaviest tests claim two, and a claim that no
# machine could meet would never run.
#
# Set by the file that includes this one: locale_processors_file.

# OpenMP's variables would override what nproc reads from the affinity.
execute_process(COMMAND env -u OMP_NUM_THREADS -u OMP_THREAD_LIMIT nproc
                OUTPUT_VARIABLE locale_processors OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE locale_nproc_status ERROR_QUIET)
if(NOT locale_nproc_status EQUAL 0 OR NOT locale_processors MATCHES "^[1-9][0-9]*$")
  cmake_host_system_information(RESULT locale_processors QUERY NUMBER_OF_LOGICAL_CORES)
endif()
if(locale_processors LESS 2)
  set(locale_processors 2)
endif()
file(WRITE "${locale_processors_file}"
     "{\"version\": {\"major\": 1, \"minor\": 0}, \"local\": [{\"processors\": "
     "[{\"id\": \"0\", \"slots\": ${locale_processors}}]}]}\n")
