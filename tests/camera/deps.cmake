target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_shaders
                                              velto_databuild)
# The golden-image test runs the player on a Data folder of its own.
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/camera-golden")
add_dependencies(${VELTO_TARGET} velto)
