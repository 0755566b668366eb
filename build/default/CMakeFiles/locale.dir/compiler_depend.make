# Empty compiler generated dependencies file for locale.
# This may be replaced when dependencies are built.
