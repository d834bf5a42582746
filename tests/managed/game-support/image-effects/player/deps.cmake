# An effect in a scene the data builder writes, played by the player's
# start-up path and loop in a program of its own (the player starts once).
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_mono velto_databuild velto_playworld_built)
