# The kit's tests run script components in a playing world: the object model,
# the player's clock and the engine API's binding helpers.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings)
