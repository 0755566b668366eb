file(REMOVE_RECURSE
  "CMakeFiles/locale_core.dir/src/charmaps/list_charmaps.cpp.o"
  "CMakeFiles/locale_core.dir/src/charmaps/list_charmaps.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/front/default_locale.cpp.o"
  "CMakeFiles/locale_core.dir/src/front/default_locale.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/front/environment_report.cpp.o"
  "CMakeFiles/locale_core.dir/src/front/environment_report.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/front/locpath_warning.cpp.o"
  "CMakeFiles/locale_core.dir/src/front/locpath_warning.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/front/options.cpp.o"
  "CMakeFiles/locale_core.dir/src/front/options.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/keywords/category_table.cpp.o"
  "CMakeFiles/locale_core.dir/src/keywords/category_table.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/keywords/query.cpp.o"
  "CMakeFiles/locale_core.dir/src/keywords/query.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/locales/list_locales.cpp.o"
  "CMakeFiles/locale_core.dir/src/locales/list_locales.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/support/alloc.cpp.o"
  "CMakeFiles/locale_core.dir/src/support/alloc.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/support/name_set.cpp.o"
  "CMakeFiles/locale_core.dir/src/support/name_set.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/support/report_error.cpp.o"
  "CMakeFiles/locale_core.dir/src/support/report_error.cpp.o.d"
  "CMakeFiles/locale_core.dir/src/support/standard_streams.cpp.o"
  "CMakeFiles/locale_core.dir/src/support/standard_streams.cpp.o.d"
  "liblocale_core.a"
  "liblocale_core.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/locale_core.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
