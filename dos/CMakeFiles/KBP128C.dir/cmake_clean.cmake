file(REMOVE_RECURSE
  "CMakeFiles/KBP128C.dir/app/entry.cpp.obj"
  "CMakeFiles/KBP128C.dir/app/entry.cpp.obj.d"
  "KBP128C.EXE"
  "KBP128C.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/KBP128C.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
