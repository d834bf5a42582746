# The lighting sample's golden pictures, in a program of their own: one GLES
# device for the whole process, as the player has.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/GoldenPictures.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_deferred velto_test_objects
                                              velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE
                           VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/camera-golden")
