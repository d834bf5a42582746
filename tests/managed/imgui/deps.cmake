# The GUI tests run script components in the UI tests' playing world.
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../ui/UITestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_bindings)
