# The recording device stands in for a GPU; the allocation counters wrap the C
# allocator and observe the engine's labelled allocation (see gfxdevice.cpp).
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
