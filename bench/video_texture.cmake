# The texture path on the camera tests' GLES device; the sample movie from the
# data builder; the plain FFmpeg decode to compare with.
find_package(GTest REQUIRED)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_BENCH_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil libswscale)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/camera/CameraGLESSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/support/ScopedLogCapture.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild GTest::gtest PkgConfig::VELTO_BENCH_FFMPEG)
