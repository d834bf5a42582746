target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/player/PlayerTestSupport.cpp
                                       ${VELTO_ROOT}/tests/shaders/ShaderTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
# The golden-image test runs the player on a Data folder of its own.
target_compile_definitions(${VELTO_TARGET} PRIVATE VELTO_PLAYER_PATH="$<TARGET_FILE:velto>"
                                                   VELTO_CAMERA_GOLDEN_OUT="${CMAKE_CURRENT_BINARY_DIR}/camera-golden")
add_dependencies(${VELTO_TARGET} velto)
