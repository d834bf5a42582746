# Devices made one after the other in one process, each on its own context.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
target_compile_definitions(${VELTO_TARGET} PRIVATE
                           VELTO_RECREATE_OUT="${CMAKE_CURRENT_BINARY_DIR}/device-recreate")
