# Empty dependencies file for KBP120C.
# This may be replaced when dependencies are built.
