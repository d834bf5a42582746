# The managed heap runs on the Boehm collector.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_BDWGC REQUIRED IMPORTED_TARGET bdw-gc)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_BDWGC)
