# The game's play scripts run in a playing world with 2D physics: the object
# model, the player's clock and the engine API's binding helpers (the data
# builder makes the animator controllers of the level tests).
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild)
