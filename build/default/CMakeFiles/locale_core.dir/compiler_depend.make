# Empty compiler generated dependencies file for locale_core.
# This may be replaced when dependencies are built.
