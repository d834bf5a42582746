# MD5 of the platform utilities.
find_library(VELTO_NETTLE_LIB nettle REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC ${VELTO_NETTLE_LIB})
