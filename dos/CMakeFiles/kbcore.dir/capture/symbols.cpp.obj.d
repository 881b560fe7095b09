CMakeFiles/kbcore.dir/capture/symbols.cpp.obj: \
 /work/wt/i17-help/capture/symbols.cpp \
 /work/wt/i17-help/capture/captured.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/capture/codetables.h \
 /work/wt/i17-help/model/codefile.h /work/wt/i17-help/model/layout.h \
 /work/wt/i17-help/model/config.h
