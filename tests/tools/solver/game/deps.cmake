target_link_libraries(${VELTO_TARGET} PRIVATE velto_solver velto_test_game velto_test_objects velto_test_player
                      velto_test_bindings velto_databuild velto_levelgen)
