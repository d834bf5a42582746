# The managed rendering API over the shader tests' world.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/Mono/bindings/BindingTestSupport.cpp
                                       ${VELTO_ROOT}/tests/shaders/ShaderTestSupport.cpp
                                       ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
