target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_player velto_databuild)
