file(REMOVE_RECURSE
  "CMakeFiles/kbdos.dir/clib.cpp.obj"
  "CMakeFiles/kbdos.dir/clib.cpp.obj.d"
  "CMakeFiles/kbdos.dir/pc.cpp.obj"
  "CMakeFiles/kbdos.dir/pc.cpp.obj.d"
  "CMakeFiles/kbdos.dir/start.cpp.obj"
  "CMakeFiles/kbdos.dir/start.cpp.obj.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/kbdos.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
