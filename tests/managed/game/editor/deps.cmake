# These scripts run in the kits' playing world (tests/managed/kits/curvy/CurvyTestWorld.h):
# the object model, the player's clock and the engine API's binding helpers.
# The editing session plays its level in the play tests' world
# (tests/managed/game/play/LevelTestWorld.h, on the level scripts' playing
# world that velto_test_game brings), whose launcher characters the data
# builder makes.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild)
