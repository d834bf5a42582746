# Its own program: a GLES device and the built data for the target tests.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_objects velto_test_shaders
                                              velto_databuild)
