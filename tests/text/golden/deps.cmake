# Text drawn on the real GLES driver against tests/text/golden/*.png; the
# pictures it renders are left in the build folder for scripts/regen-goldens.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_objects velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_TEXT_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/text-golden")
