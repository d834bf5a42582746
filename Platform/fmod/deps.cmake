# Ogg Vorbis decoding (only Vorbis.cpp includes it) and the SDL2 audio device
# (only OutputSDL.cpp).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_VORBIS REQUIRED IMPORTED_TARGET vorbisfile)
pkg_check_modules(VELTO_SDL2 REQUIRED IMPORTED_TARGET sdl2)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_VORBIS PkgConfig::VELTO_SDL2)
