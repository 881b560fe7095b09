CMakeFiles/KBP78M.dir/app/entry.cpp.obj: /work/wt/i17-help/app/entry.cpp \
 /work/wt/i17-help/app/main.h /work/wt/i17-help/model/config.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h
