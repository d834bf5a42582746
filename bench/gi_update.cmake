# The GI sample's frame runs the camera tests' device and scene helpers and
# the GI tests' sample frame; the data builder writes its GI files.
find_package(GTest REQUIRED)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/support/ScopedLogCapture.cpp
                                       ${VELTO_ROOT}/tests/GI/Enlighten/GISampleFrame.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild GTest::gtest)
