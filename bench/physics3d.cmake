# The comparison runs Bullet's own world beside the engine's.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_BENCH_BULLET)
