# The serialized-file round trips of the player's test helpers.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_player)
