file(REMOVE_RECURSE
  "CMakeFiles/KBP78C.dir/app/entry.cpp.obj"
  "CMakeFiles/KBP78C.dir/app/entry.cpp.obj.d"
  "KBP78C.EXE"
  "KBP78C.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/KBP78C.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
