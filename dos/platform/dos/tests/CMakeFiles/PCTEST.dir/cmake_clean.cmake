file(REMOVE_RECURSE
  "../../../PCTEST.EXE"
  "../../../PCTEST.pdb"
  "CMakeFiles/PCTEST.dir/pctest.cpp.obj"
  "CMakeFiles/PCTEST.dir/pctest.cpp.obj.d"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/PCTEST.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
