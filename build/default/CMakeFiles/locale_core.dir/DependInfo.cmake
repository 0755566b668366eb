
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/main/src/charmaps/list_charmaps.cpp" "CMakeFiles/locale_core.dir/src/charmaps/list_charmaps.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/charmaps/list_charmaps.cpp.o.d"
  "/work/main/src/front/default_locale.cpp" "CMakeFiles/locale_core.dir/src/front/default_locale.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/front/default_locale.cpp.o.d"
  "/work/main/src/front/environment_report.cpp" "CMakeFiles/locale_core.dir/src/front/environment_report.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/front/environment_report.cpp.o.d"
  "/work/main/src/front/locpath_warning.cpp" "CMakeFiles/locale_core.dir/src/front/locpath_warning.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/front/locpath_warning.cpp.o.d"
  "/work/main/src/front/options.cpp" "CMakeFiles/locale_core.dir/src/front/options.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/front/options.cpp.o.d"
  "/work/main/src/keywords/category_table.cpp" "CMakeFiles/locale_core.dir/src/keywords/category_table.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/keywords/category_table.cpp.o.d"
  "/work/main/src/keywords/query.cpp" "CMakeFiles/locale_core.dir/src/keywords/query.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/keywords/query.cpp.o.d"
  "/work/main/src/locales/list_locales.cpp" "CMakeFiles/locale_core.dir/src/locales/list_locales.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/locales/list_locales.cpp.o.d"
  "/work/main/src/support/alloc.cpp" "CMakeFiles/locale_core.dir/src/support/alloc.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/support/alloc.cpp.o.d"
  "/work/main/src/support/name_set.cpp" "CMakeFiles/locale_core.dir/src/support/name_set.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/support/name_set.cpp.o.d"
  "/work/main/src/support/report_error.cpp" "CMakeFiles/locale_core.dir/src/support/report_error.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/support/report_error.cpp.o.d"
  "/work/main/src/support/standard_streams.cpp" "CMakeFiles/locale_core.dir/src/support/standard_streams.cpp.o" "gcc" "CMakeFiles/locale_core.dir/src/support/standard_streams.cpp.o.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
