# Devices made one after the other in one process, each on its own context.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_objects velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE
                           VELTO_RECREATE_OUT="${CMAKE_CURRENT_BINARY_DIR}/device-recreate")
