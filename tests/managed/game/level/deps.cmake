# The level scripts run in the kit tests' playing world (its support file is
# compiled in here as well).
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_player velto_test_bindings)
target_sources(${VELTO_TARGET} PRIVATE ${CMAKE_CURRENT_LIST_DIR}/../../../kits/curvy/KitTestSupport.cpp)
