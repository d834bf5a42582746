# The benchmark counts every native allocation made during a tween update:
# the linker routes the C allocator through the counters of
# bench/AllocationCounter.h (the engine's labelled allocation reaches them
# through the memory manager's observer).
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
