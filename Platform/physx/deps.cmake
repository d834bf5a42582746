# Bullet computes the stand-in's collision, queries and stepping; only this
# folder's .cpp files include its headers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_BULLET REQUIRED IMPORTED_TARGET bullet)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_BULLET)
