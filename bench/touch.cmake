# The benchmark counts every allocation made while touches are processed: the
# linker routes the C allocator and the engine's labelled allocation through
# the counters in touch.cpp.
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc
  -Wl,--wrap=_Z24AllocateWithLabelOptionsmiiiPKci
  -Wl,--wrap=_Z17AllocateWithLabelmiiiPKci)
