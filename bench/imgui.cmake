# The recording device stands in for a GPU under the canvas peer; the
# allocation counters wrap the C allocator (see bench/AllocationCounter.h).
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
