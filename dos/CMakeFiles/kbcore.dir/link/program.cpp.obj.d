CMakeFiles/kbcore.dir/link/program.cpp.obj: \
 /work/wt/i17-help/link/program.cpp /work/wt/i17-help/link/program.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/link/kbdcmds.h /work/wt/i17-help/link/kbdlink.h \
 /work/wt/i17-help/platform/pc.h /work/wt/i17-help/platform/dos/isr.h \
 /work/wt/i17-help/model/layout.h /work/wt/i17-help/model/config.h \
 /work/wt/i17-help/screen/draw.h
