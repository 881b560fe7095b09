CMakeFiles/kbcore.dir/app/editmenu.cpp.obj: \
 /work/wt/i17-help/app/editmenu.cpp /work/wt/i17-help/app/editmenu.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/capture/capture.h /work/wt/i17-help/capture/captured.h \
 /work/wt/i17-help/editor/editcmds.h /work/wt/i17-help/editor/grid.h \
 /work/wt/i17-help/screen/draw.h /work/wt/i17-help/screen/geometry.h \
 /work/wt/i17-help/tools/keytests.h /work/wt/i17-help/model/config.h
