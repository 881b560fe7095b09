# Empty compiler generated dependencies file for kbcore.
# This may be replaced when dependencies are built.
