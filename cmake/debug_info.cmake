# SPDX-License-Identifier: MIT
# Debug information in a form that the tools reading it here understand: the
# memory checker that the tests run the program under, and the packaging
# tools that compress and split it. Some compilers emit version 5 of the
# format by default with its indexed string and address forms, which those
# readers cannot take apart (the checker gives up on the whole binary).
# Where the compiler lets the default version be chosen without turning
# debug information on, version 4 is asked for; every reader takes it, and
# builds without debug information stay without. A compiler that offers no
# such choice keeps its own default, which is then the form its readers are
# built for. An explicit -gdwarf-5 in the flags still wins.

include(CheckCCompilerFlag)
include(CheckCXXCompilerFlag)

check_c_compiler_flag(-fdebug-default-version=4 LOCALE_C_HAS_DEBUG_DEFAULT_VERSION)
check_cxx_compiler_flag(-fdebug-default-version=4 LOCALE_CXX_HAS_DEBUG_DEFAULT_VERSION)
if(LOCALE_C_HAS_DEBUG_DEFAULT_VERSION)
  add_compile_options($<$<COMPILE_LANGUAGE:C>:-fdebug-default-version=4>)
endif()
if(LOCALE_CXX_HAS_DEBUG_DEFAULT_VERSION)
  add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-fdebug-default-version=4>)
endif()
