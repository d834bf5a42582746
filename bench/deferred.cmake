# The lighting frame runs the camera tests' GLES device and the data builder's sample.
find_package(GTest REQUIRED)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/camera/DeferredPathSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/support/ScopedLogCapture.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild GTest::gtest)
