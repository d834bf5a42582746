# The fixtures are the data builder's sample movie.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
# The V4L2 tests answer the camera driver's requests: the link wraps the
# engine's ioctl calls.
target_link_options(${VELTO_TARGET} PRIVATE -Wl,--wrap=ioctl)
