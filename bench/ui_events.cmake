# The benchmark counts every allocation made while UI events are dispatched:
# the linker routes the C allocator through the counters of
# bench/AllocationCounter.h (the engine's labelled allocation reaches them
# through the memory manager's allocation observer).
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
