CMakeFiles/kbcore.dir/link/kbdlink.cpp.obj: \
 /work/wt/i17-help/link/kbdlink.cpp /work/wt/i17-help/link/kbdlink.h \
 /work/wt/i17-help/platform/pc.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/platform/dos/isr.h /work/wt/i17-help/platform/ROMDAT.h
