
# Consider dependencies only in project.
set(CMAKE_DEPENDS_IN_PROJECT_ONLY OFF)

# The set of languages for which implicit dependencies are needed:
set(CMAKE_DEPENDS_LANGUAGES
  )

# The set of dependency files which are needed:
set(CMAKE_DEPENDS_DEPENDENCY_FILES
  "/work/wt/i17-help/app/editmenu.cpp" "CMakeFiles/kbcore.dir/app/editmenu.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/app/editmenu.cpp.obj.d"
  "/work/wt/i17-help/app/editor.cpp" "CMakeFiles/kbcore.dir/app/editor.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/app/editor.cpp.obj.d"
  "/work/wt/i17-help/app/main.cpp" "CMakeFiles/kbcore.dir/app/main.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/app/main.cpp.obj.d"
  "/work/wt/i17-help/capture/capture.cpp" "CMakeFiles/kbcore.dir/capture/capture.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/capture.cpp.obj.d"
  "/work/wt/i17-help/capture/captured.cpp" "CMakeFiles/kbcore.dir/capture/captured.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/captured.cpp.obj.d"
  "/work/wt/i17-help/capture/codetables.cpp" "CMakeFiles/kbcore.dir/capture/codetables.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/codetables.cpp.obj.d"
  "/work/wt/i17-help/capture/keynames.cpp" "CMakeFiles/kbcore.dir/capture/keynames.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/keynames.cpp.obj.d"
  "/work/wt/i17-help/capture/kybisr.cpp" "CMakeFiles/kbcore.dir/capture/kybisr.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/kybisr.cpp.obj.d"
  "/work/wt/i17-help/capture/symbols.cpp" "CMakeFiles/kbcore.dir/capture/symbols.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/capture/symbols.cpp.obj.d"
  "/work/wt/i17-help/editor/editcmds.cpp" "CMakeFiles/kbcore.dir/editor/editcmds.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/editcmds.cpp.obj.d"
  "/work/wt/i17-help/editor/grid.cpp" "CMakeFiles/kbcore.dir/editor/grid.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/grid.cpp.obj.d"
  "/work/wt/i17-help/editor/help.cpp" "CMakeFiles/kbcore.dir/editor/help.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/help.cpp.obj.d"
  "/work/wt/i17-help/editor/input.cpp" "CMakeFiles/kbcore.dir/editor/input.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/input.cpp.obj.d"
  "/work/wt/i17-help/editor/keystring.cpp" "CMakeFiles/kbcore.dir/editor/keystring.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/keystring.cpp.obj.d"
  "/work/wt/i17-help/editor/menus.cpp" "CMakeFiles/kbcore.dir/editor/menus.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/editor/menus.cpp.obj.d"
  "/work/wt/i17-help/link/kbdcmds.cpp" "CMakeFiles/kbcore.dir/link/kbdcmds.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/link/kbdcmds.cpp.obj.d"
  "/work/wt/i17-help/link/kbdlink.cpp" "CMakeFiles/kbcore.dir/link/kbdlink.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/link/kbdlink.cpp.obj.d"
  "/work/wt/i17-help/link/program.cpp" "CMakeFiles/kbcore.dir/link/program.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/link/program.cpp.obj.d"
  "/work/wt/i17-help/model/allconfigs.cpp" "CMakeFiles/kbcore.dir/model/allconfigs.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/allconfigs.cpp.obj.d"
  "/work/wt/i17-help/model/codefile.cpp" "CMakeFiles/kbcore.dir/model/codefile.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/codefile.cpp.obj.d"
  "/work/wt/i17-help/model/config_k120c.cpp" "CMakeFiles/kbcore.dir/model/config_k120c.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/config_k120c.cpp.obj.d"
  "/work/wt/i17-help/model/config_k120m.cpp" "CMakeFiles/kbcore.dir/model/config_k120m.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/config_k120m.cpp.obj.d"
  "/work/wt/i17-help/model/config_k128c.cpp" "CMakeFiles/kbcore.dir/model/config_k128c.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/config_k128c.cpp.obj.d"
  "/work/wt/i17-help/model/config_k78c.cpp" "CMakeFiles/kbcore.dir/model/config_k78c.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/config_k78c.cpp.obj.d"
  "/work/wt/i17-help/model/config_k78m.cpp" "CMakeFiles/kbcore.dir/model/config_k78m.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/config_k78m.cpp.obj.d"
  "/work/wt/i17-help/model/history.cpp" "CMakeFiles/kbcore.dir/model/history.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/history.cpp.obj.d"
  "/work/wt/i17-help/model/keys120.cpp" "CMakeFiles/kbcore.dir/model/keys120.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/keys120.cpp.obj.d"
  "/work/wt/i17-help/model/keys78.cpp" "CMakeFiles/kbcore.dir/model/keys78.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/keys78.cpp.obj.d"
  "/work/wt/i17-help/model/layout.cpp" "CMakeFiles/kbcore.dir/model/layout.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/model/layout.cpp.obj.d"
  "/work/wt/i17-help/platform/gfx/gfx.cpp" "CMakeFiles/kbcore.dir/platform/gfx/gfx.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/platform/gfx/gfx.cpp.obj.d"
  "/work/wt/i17-help/platform/gfx/gfx_herc.cpp" "CMakeFiles/kbcore.dir/platform/gfx/gfx_herc.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/platform/gfx/gfx_herc.cpp.obj.d"
  "/work/wt/i17-help/platform/gfx/gfx_planar.cpp" "CMakeFiles/kbcore.dir/platform/gfx/gfx_planar.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/platform/gfx/gfx_planar.cpp.obj.d"
  "/work/wt/i17-help/screen/geometry.cpp" "CMakeFiles/kbcore.dir/screen/geometry.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/screen/geometry.cpp.obj.d"
  "/work/wt/i17-help/screen/screen.cpp" "CMakeFiles/kbcore.dir/screen/screen.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/screen/screen.cpp.obj.d"
  "/work/wt/i17-help/screen/text.cpp" "CMakeFiles/kbcore.dir/screen/text.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/screen/text.cpp.obj.d"
  "/work/wt/i17-help/tools/filecmds.cpp" "CMakeFiles/kbcore.dir/tools/filecmds.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/tools/filecmds.cpp.obj.d"
  "/work/wt/i17-help/tools/keytests.cpp" "CMakeFiles/kbcore.dir/tools/keytests.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/tools/keytests.cpp.obj.d"
  "/work/wt/i17-help/tools/listing.cpp" "CMakeFiles/kbcore.dir/tools/listing.cpp.obj" "gcc" "CMakeFiles/kbcore.dir/tools/listing.cpp.obj.d"
  )

# Targets to which this target links.
set(CMAKE_TARGET_LINKED_INFO_FILES
  )

# Fortran module output directory.
set(CMAKE_Fortran_TARGET_MODULE_DIR "")
