# HDR through the deferred paths on the real GLES driver, in a program of its
# own: one device for the process.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_camera_gles
                                              velto_test_deferred velto_databuild)
