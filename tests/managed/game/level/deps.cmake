# The level scripts run in playing worlds: the kits' one
# (tests/managed/kits/curvy/CurvyTestWorld.h) for the pieces and spline colliders, the
# play tests' one (tests/managed/game/play/LevelTestWorld.h, which
# velto_test_game brings) for the spawner and its parts.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild)
