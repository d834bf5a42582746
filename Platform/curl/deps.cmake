# libcurl: only URLConnection.cpp includes it.
find_package(CURL REQUIRED)
target_link_libraries(${VELTO_TARGET} PUBLIC CURL::libcurl)
