# The fixtures are the data builder's sample movie.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
# The V4L2 tests answer the camera driver's requests: the link wraps the
# engine's ioctl calls.
target_link_options(${VELTO_TARGET} PRIVATE -Wl,--wrap=ioctl)
# Movies the sample builder cannot make are written by the tests themselves.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_TEST_FFMPEG REQUIRED IMPORTED_TARGET libavformat libavcodec libavutil)
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_TEST_FFMPEG)
