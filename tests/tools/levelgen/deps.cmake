target_link_libraries(${VELTO_TARGET} PRIVATE velto_levelgen)
