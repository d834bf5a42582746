# The built game runs on the player over a Data folder the data builder
# writes with the game content; the level files are read as the generator names them.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild
                      velto_levelgen)
