# The menu scripts run in a playing world with the UI library and the tween
# engine: the object model, the player's clock and the engine API's binding
# helpers.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings)
