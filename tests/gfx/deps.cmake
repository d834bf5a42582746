# The shared log capture of the object-model tests.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/objects/ObjectTestSupport.cpp)
