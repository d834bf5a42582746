# The recording device stands in for a GPU; the built-in shader texts come
# from the data builder; the allocation counters wrap the C allocator.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
