# Empty dependencies file for KBP120M.
# This may be replaced when dependencies are built.
