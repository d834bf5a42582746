# Its own program: a GLES device and the built data for the target tests.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/shaders/ShaderTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
