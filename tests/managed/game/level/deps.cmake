# The level scripts' tests share the playing world of the play tests.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../play/LevelTestWorld.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_bindings velto_databuild)
