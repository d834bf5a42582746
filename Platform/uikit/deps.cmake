# The windowed run's window, its GL context and its input (only WindowSDL.cpp
# includes SDL).
if(NOT TARGET PkgConfig::VELTO_SDL2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELTO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_SDL2)
# The window's frames through X shared memory (WindowPixelsX11.cpp, compiled
# alone: Xlib's macros would reach the sources of its batch).
if(NOT TARGET PkgConfig::VELTO_XSHM)
  pkg_check_modules(VELTO_XSHM REQUIRED IMPORTED_TARGET x11 xext)
endif()
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_XSHM)
