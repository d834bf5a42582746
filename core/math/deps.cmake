# The polygon tessellator is backed by GLU (only PolygonTessellator.cpp
# includes it).
find_library(VELTO_GLU_LIBRARY GLU REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC ${VELTO_GLU_LIBRARY})
