# The engine side runs the player itself, on the Data folder the build writes
# beside it; the touches come from the source folder.
add_dependencies(${VELTO_TARGET} velto)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_SOURCE_PATH="${CMAKE_SOURCE_DIR}")
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
