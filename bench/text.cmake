# The recording device stands in for a GPU; the allocation counters wrap the C
# allocator. The peer calls FreeType itself.
find_package(Freetype REQUIRED)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/support/RecordingGfxDevice.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE Freetype::Freetype)
target_link_options(${VELTO_TARGET} PRIVATE
  -Wl,--wrap=malloc -Wl,--wrap=calloc -Wl,--wrap=realloc)
