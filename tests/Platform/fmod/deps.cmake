# The tests encode their Ogg Vorbis fixtures with libvorbisenc.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_VORBISENC)
