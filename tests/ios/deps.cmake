# The hardware statistics upload is checked against the online tests'
# loopback server.
target_sources(${VELTO_TARGET} PRIVATE ${VELTO_ROOT}/tests/online/TestHttpServer.cpp)
