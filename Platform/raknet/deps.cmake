# ENet carries the transport's datagrams; only the stand-in's .cpp files
# include its headers.
find_package(PkgConfig REQUIRED)
pkg_check_modules(VELTO_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(${VELTO_TARGET} PUBLIC PkgConfig::VELTO_ENET)
