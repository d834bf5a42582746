# The game's assets as the data builder makes them, loaded by the player.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild)
