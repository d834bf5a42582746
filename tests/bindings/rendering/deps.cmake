# The managed rendering API over the shader tests' world.
target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_bindings velto_test_shaders velto_test_objects
                                              velto_databuild)
