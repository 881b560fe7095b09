# Empty custom commands generated dependencies file for dos_sizes.
# This may be replaced when dependencies are built.
