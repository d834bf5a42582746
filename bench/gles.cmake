# Allocation counting wraps the C allocator (see bench/AllocationCounter.h).
target_link_options(${VELTO_TARGET} PRIVATE -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
