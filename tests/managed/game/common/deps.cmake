# The game's common script tests run in playing worlds: the services' one
# (tests/managed/game/services) for the messenger and the script helpers, the
# play tests' one (tests/managed/game/play/LevelTestWorld.h, which
# velto_test_game brings) for the tracker and the animators.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/managed/game/services/GameTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings velto_databuild)
