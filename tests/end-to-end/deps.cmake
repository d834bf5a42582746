# The player and the data builder run as programs.
add_dependencies(${VELTO_TARGET} velto velto-databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_DATABUILD_PATH="$<TARGET_FILE:velto-databuild>")
