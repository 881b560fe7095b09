# Empty dependencies file for GFXTEST.
# This may be replaced when dependencies are built.
