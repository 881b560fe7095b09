file(REMOVE_RECURSE
  "CMakeFiles/KBP120M.dir/app/entry.cpp.obj"
  "CMakeFiles/KBP120M.dir/app/entry.cpp.obj.d"
  "KBP120M.EXE"
  "KBP120M.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/KBP120M.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
