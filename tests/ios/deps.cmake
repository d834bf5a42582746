# The hardware statistics upload is checked against the online tests'
# loopback server.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_http)
