# HDR through the deferred paths on the real GLES driver, in a program of its
# own: one device for the process.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/player/PlayerTestSupport.cpp
                                       ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/camera/DeferredPathSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
