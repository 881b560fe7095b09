CMakeFiles/kbcore.dir/capture/kybisr.cpp.obj: \
 /work/wt/i17-help/capture/kybisr.cpp /work/wt/i17-help/capture/kybisr.h \
 /work/wt/i17-help/platform/pc.h /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/platform/dos/isr.h /work/wt/i17-help/link/kbdcmds.h \
 /work/wt/i17-help/link/kbdlink.h /work/wt/i17-help/platform/ROMDAT.h
