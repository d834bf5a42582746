target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp
                                       ${VELTO_ROOT}/tests/shaders/ShaderTestSupport.cpp
                                       ${VELTO_ROOT}/tests/camera/effects/EffectsTestSupport.cpp)
target_link_libraries(${VELTO_TARGET} PRIVATE velto_databuild)
