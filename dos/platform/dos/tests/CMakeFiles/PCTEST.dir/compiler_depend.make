# Empty compiler generated dependencies file for PCTEST.
# This may be replaced when dependencies are built.
