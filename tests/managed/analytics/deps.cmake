# The client runs over the bridge as the bindings tests start it and posts to
# the online tests' loopback collector.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_bindings velto_test_http)
