target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/Mono/MonoTestSupport.cpp)
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/player/PlayerTestSupport.cpp)
