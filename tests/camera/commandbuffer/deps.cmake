target_link_libraries(${VELTO_TARGET} PRIVATE velto_test_objects velto_test_shaders velto_test_effects
                                              velto_databuild)
