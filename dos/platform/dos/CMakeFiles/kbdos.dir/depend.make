# Empty dependencies file for kbdos.
# This may be replaced when dependencies are built.
