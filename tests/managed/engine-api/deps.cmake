# The typed-helper tests share the bindings' exception-message helper.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/Mono/bindings/BindingTestSupport.cpp)
