# The messenger and the script helpers run in the same playing world as the
# game's services; its support comes from the services' test folder.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/managed/game/services/GameTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_bindings)
