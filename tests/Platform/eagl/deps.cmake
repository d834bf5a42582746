# The window test reads the window's pixels back from the X server.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_TEST_X11 REQUIRED IMPORTED_TARGET x11)
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_TEST_X11)
