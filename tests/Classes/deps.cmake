# The player binary, run by the start-up tests.
add_dependencies(${VELTO_TARGET} velto)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>")
add_dependencies(${VELTO_TARGET} velto-databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_DATABUILD_PATH="$<TARGET_FILE:velto-databuild>")
