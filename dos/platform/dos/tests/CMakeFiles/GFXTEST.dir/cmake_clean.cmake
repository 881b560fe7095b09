file(REMOVE_RECURSE
  "../../../GFXTEST.EXE"
  "../../../GFXTEST.pdb"
  "CMakeFiles/GFXTEST.dir/__/__/__/tests/dos/gfxtest.cpp.obj"
  "CMakeFiles/GFXTEST.dir/__/__/__/tests/dos/gfxtest.cpp.obj.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/GFXTEST.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
