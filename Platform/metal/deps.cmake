# The stand-in runs its command buffers on OpenGL ES through EGL (Mesa).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_EGL REQUIRED IMPORTED_TARGET egl glesv2)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_EGL)
