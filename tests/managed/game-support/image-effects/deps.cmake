# The image-effect tests: script components on a camera, drawn on the real
# GLES driver, compared with their golden pictures.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/GoldenPictures.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_camera_gles velto_test_objects velto_test_player
                                              velto_test_bindings velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE
                           VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/effect-golden"
                           VELTO_GOLDEN_FOLDER="tests/managed/game-support/image-effects/golden"
                           VELTO_GOLDEN_SCRIPT="scripts/update-effect-golden")
# The short name of the program.
add_custom_target(test_image_effects DEPENDS ${VELTO_TARGET})
