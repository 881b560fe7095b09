file(REMOVE_RECURSE
  "libkbcore.a"
)
