# Scripts reach the systems through the bridge: the binding tests' start-up.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_bindings)
