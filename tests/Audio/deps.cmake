target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player)
# The filter tests run scripts: the managed runtime started as the bridge tests start it.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_mono)
