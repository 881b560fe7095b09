file(REMOVE_RECURSE
  "CMakeFiles/KBP78M.dir/app/entry.cpp.obj"
  "CMakeFiles/KBP78M.dir/app/entry.cpp.obj.d"
  "KBP78M.EXE"
  "KBP78M.pdb"
)

# Per-language clean rules from dependency scanning.
foreach(lang CXX)
  include(CMakeFiles/KBP78M.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
