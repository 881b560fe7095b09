# Empty dependencies file for KBP128C.
# This may be replaced when dependencies are built.
