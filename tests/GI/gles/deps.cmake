# Its own program: a GLES device for the reflection frames.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_objects velto_databuild)
