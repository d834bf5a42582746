# The windowed run's window, its GL context and its input (only WindowSDL.cpp
# includes SDL).
if(NOT TARGET PkgConfig::VELTO_SDL2)
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(VELTO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
endif()
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_SDL2)
