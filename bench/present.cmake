# The engine side runs the player itself, on a sample Data folder the data
# builder writes at the program's start; the touches come from the source folder.
add_dependencies(${VELTO_TARGET} velto velto-databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_DATABUILD_PATH="$<TARGET_FILE:velto-databuild>"
                                                   VELTO_SOURCE_PATH="${CMAKE_SOURCE_DIR}")
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
