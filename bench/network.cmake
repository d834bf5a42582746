# The peer side of the comparison calls ENet itself.
target_link_libraries(${VELTO_TARGET} PRIVATE PkgConfig::VELTO_ENET)
