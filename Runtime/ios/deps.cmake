# Installed fonts are found through fontconfig (only SystemFonts.cpp includes it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_FONTCONFIG)
# MD5 of the platform utilities.
find_library(VELTO_NETTLE_LIB nettle REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC ${VELTO_NETTLE_LIB})
