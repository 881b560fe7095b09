CMakeFiles/kbcore.dir/app/editor.cpp.obj: \
 /work/wt/i17-help/app/editor.cpp /work/wt/i17-help/app/editor.h \
 /work/wt/i17-help/platform/clib.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stdarg.h \
 /usr/lib/gcc/x86_64-linux-gnu/12/include/stddef.h \
 /work/wt/i17-help/app/editmenu.h /work/wt/i17-help/app/main.h \
 /work/wt/i17-help/model/config.h /work/wt/i17-help/capture/codetables.h \
 /work/wt/i17-help/editor/editcmds.h /work/wt/i17-help/editor/grid.h \
 /work/wt/i17-help/screen/draw.h /work/wt/i17-help/screen/geometry.h \
 /work/wt/i17-help/editor/menus.h /work/wt/i17-help/link/kbdlink.h \
 /work/wt/i17-help/platform/pc.h /work/wt/i17-help/platform/dos/isr.h \
 /work/wt/i17-help/link/program.h /work/wt/i17-help/model/codefile.h \
 /work/wt/i17-help/model/layout.h /work/wt/i17-help/platform/ROMDAT.h \
 /work/wt/i17-help/platform/gfx/gfx.h /work/wt/i17-help/tools/filecmds.h
