target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_shaders
                                              velto_test_camera_gles velto_databuild)
# The frames of the GLES test are left here for a look.
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PROCEDURAL_FRAMES="${CMAKE_CURRENT_BINARY_DIR}/procedural-frames")
