target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_netservers velto_test_raknet)
# The script tests run the managed runtime as the bridge tests start it.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_mono)
