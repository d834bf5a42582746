# The typed-helper tests share the bindings' exception-message helper.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_bindings)
