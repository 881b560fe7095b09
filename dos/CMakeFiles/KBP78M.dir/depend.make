# Empty dependencies file for KBP78M.
# This may be replaced when dependencies are built.
