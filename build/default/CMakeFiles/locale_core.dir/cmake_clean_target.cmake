file(REMOVE_RECURSE
  "liblocale_core.a"
)
