# Installed fonts are found through fontconfig (only SystemFonts.cpp includes it).
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_FONTCONFIG)
# MD5 of the platform utilities.
find_library(VELTO_NETTLE_LIB nettle REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC ${VELTO_NETTLE_LIB})
# The hardware statistics endpoint and the text its digest shares with the
# receiving service: build settings, empty by default (nothing is sent).
set(VELTO_HWSTATS_HOST "" CACHE STRING "Host of the hardware statistics endpoint (empty: never sent)")
set(VELTO_HWSTATS_DIGEST_TEXT "" CACHE STRING "Text the hardware statistics digest shares with its service")
set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/HardwareStatistics.cpp TARGET_DIRECTORY ${VELTO_TARGET}
  PROPERTIES COMPILE_DEFINITIONS
  "VELTO_HWSTATS_HOST=\"${VELTO_HWSTATS_HOST}\";VELTO_HWSTATS_DIGEST_TEXT=\"${VELTO_HWSTATS_DIGEST_TEXT}\"")
