file(REMOVE_RECURSE
  "CMakeFiles/KBP120C.dir/app/entry.cpp.obj"
  "CMakeFiles/KBP120C.dir/app/entry.cpp.obj.d"
  "KBP120C.EXE"
  "KBP120C.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/KBP120C.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
