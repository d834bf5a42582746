# The player program plays a built scene with an effect of the game support
# library. No managed classes of its own here: the Data folder's metadata
# must match the player's.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/PlayerCapture.cpp
                                       ${VELTO_ROOT}/tests/camera/GoldenPictures.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/effect-played")
add_dependencies(${VELTO_TARGET} velto)
