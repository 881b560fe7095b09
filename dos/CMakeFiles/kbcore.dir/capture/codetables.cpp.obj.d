CMakeFiles/kbcore.dir/capture/codetables.cpp.obj: \
 /work/wt/i17-help/capture/codetables.cpp \
 /work/wt/i17-help/capture/codetables.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/capture/keynames.h /work/wt/i17-help/model/layout.h \
 /work/wt/i17-help/model/config.h
