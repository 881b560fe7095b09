# Empty compiler generated dependencies file for KBP78C.
# This may be replaced when dependencies are built.
