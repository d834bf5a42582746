# The media shell on the real GLES driver, in a program of its own (one
# device for the process); the fixtures are the data builder's sample movie.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_camera_gles
                                              velto_test_shaders velto_test_http velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_MEDIA_CAPTURE_OUT="${CMAKE_CURRENT_BINARY_DIR}/media-capture")
