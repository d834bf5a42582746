# The benchmark counts every native allocation made while events are invoked:
# the linker routes the C allocator and the engine's labelled allocation
# through the counters in engine_api.cpp.
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc
  -Wl,--wrap=_Z24AllocateWithLabelOptionsmiiiPKci
  -Wl,--wrap=_Z17AllocateWithLabelmiiiPKci)
