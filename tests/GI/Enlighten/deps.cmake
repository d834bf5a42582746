target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player)
