# The benchmark counts every native allocation made while events are invoked:
# the linker routes the C allocator through the counters in engine_api.cpp
# (the engine's labelled allocation reaches them through the memory
# manager's observer).
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
