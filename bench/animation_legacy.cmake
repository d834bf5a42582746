# Counts the native allocations made per frame: the linker routes the C
# allocator through the counters of bench/AllocationCounter.h.
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
