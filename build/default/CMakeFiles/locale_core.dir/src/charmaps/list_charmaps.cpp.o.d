CMakeFiles/locale_core.dir/src/charmaps/list_charmaps.cpp.o: \
 /work/main/src/charmaps/list_charmaps.cpp /usr/include/stdc-predef.h \
 /work/main/src/charmaps/list_charmaps.h \
 /work/main/src/support/data_paths.h
