# The game's UI widgets run in the thrown body's playing world with the UI
# and the tween engine (the body tests' world, shared with them).
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/managed/game/play/BodyTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_game velto_test_objects velto_test_player velto_test_bindings)
