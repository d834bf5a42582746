# The end-to-end tests post to the online tests' loopback server.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_http velto_test_objects)
