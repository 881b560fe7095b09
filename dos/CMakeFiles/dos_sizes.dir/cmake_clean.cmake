file(REMOVE_RECURSE
  "CMakeFiles/dos_sizes"
)

# Per-language clean rules from dependency scanning.
foreach(lang )
  include(CMakeFiles/dos_sizes.dir/cmake_clean_${lang}.cmake OPTIONAL)
endforeach()
