# SPDX-License-Identifier: MIT
# Fails unless every test of a build has a timeout of its own, of at most
# LIMIT seconds: ctest's default for a test without one is ten million
# seconds, so one hung test would hold the build. Also fails unless every
# test claims the processors it takes (RESOURCE_GROUPS, see
# tests/CMakeLists.txt): the test presets' resource file counts only the
# tests that claim, and one that does not would run beside all the others.
# Reads ctest's list of the tests and their properties:
#
#   ctest --test-dir BUILD -N --show-only=json-v1 >FILE
#   cmake -DTESTS_JSON=FILE -DLIMIT=1800 -P scripts/check-test-timeouts.cmake
cmake_minimum_required(VERSION 3.25)

file(READ "${TESTS_JSON}" json)
string(JSON tests GET "${json}" tests)
string(JSON count LENGTH "${tests}")
if(count EQUAL 0)
  message(FATAL_ERROR "${TESTS_JSON} lists no tests")
endif()
set(untimed "")
set(unclaimed "")
set(too_long "")
set(longest 0)
math(EXPR last "${count} - 1")
foreach(index RANGE ${last})
  string(JSON test GET "${tests}" ${index})
  string(JSON name GET "${test}" name)
  set(timeout "")
  set(claimed OFF)
  string(JSON properties ERROR_VARIABLE no_properties GET "${test}" properties)
  if(NOT no_properties)
    string(JSON property_count LENGTH "${properties}")
    math(EXPR last_property "${property_count} - 1")
    foreach(property_index RANGE ${last_property})
      string(JSON property_name GET "${properties}" ${property_index} name)
      if(property_name STREQUAL "TIMEOUT")
        string(JSON timeout GET "${properties}" ${property_index} value)
      elseif(property_name STREQUAL "RESOURCE_GROUPS")
        set(claimed ON)
      endif()
    endforeach()
  endif()
  if(NOT claimed)
    list(APPEND unclaimed "${name}")
  endif()
  if(timeout STREQUAL "" OR timeout LESS_EQUAL 0)
    list(APPEND untimed "${name}")
  elseif(timeout GREATER LIMIT)
    list(APPEND too_long "${name} (${timeout} s)")
  elseif(timeout GREATER longest)
    set(longest ${timeout})
  endif()
endforeach()
if(unclaimed)
  list(JOIN unclaimed "\n  " unclaimed)
  message(FATAL_ERROR "tests that claim no processors (RESOURCE_GROUPS):\n  ${unclaimed}")
endif()
if(untimed OR too_long)
  list(JOIN untimed "\n  " untimed)
  list(JOIN too_long "\n  " too_long)
  message(FATAL_ERROR "tests without a timeout of their own:\n  ${untimed}\n"
                      "tests with a timeout above ${LIMIT} s:\n  ${too_long}")
endif()
message(STATUS "every one of the ${count} tests has a timeout, the longest ${longest} s, "
               "and claims its processors")
