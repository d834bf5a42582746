# Counts the native allocations made while sampling: the linker routes the C
# allocator through the counters of bench/AllocationCounter.h.
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
