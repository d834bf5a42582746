# The player binary, run by the start-up tests.
add_dependencies(${VELTO_TARGET} velto)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>")
add_dependencies(${VELTO_TARGET} velto-databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_DATABUILD_PATH="$<TARGET_FILE:velto-databuild>")
# Frames the Metal surface tests write for a look.
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_METAL_CAPTURE_OUT="${CMAKE_CURRENT_BINARY_DIR}/metal-capture")
# The sample movie the Metal video cache test decodes.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
