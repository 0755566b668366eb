CMakeFiles/locale_core.dir/src/locales/list_locales.cpp.o: \
 /work/main/src/locales/list_locales.cpp /usr/include/stdc-predef.h \
 /work/main/src/locales/list_locales.h \
 /work/main/src/support/data_paths.h /work/main/src/support/name_set.h
