target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/ios/InputTestSupport.cpp)
